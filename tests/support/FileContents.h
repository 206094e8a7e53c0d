#pragma once

#include <filesystem>
#include <string>

namespace com::corvanta::upload::test {

// The bytes of the file at `path`, whole; an empty file gives an empty string. Throws
// std::runtime_error "cannot read <path>" when the file cannot be opened or a read
// fails, as one of a directory does. Keeps no state; safe from any thread.
std::string readFile(const std::filesystem::path& path);

// Writes `bytes` to the file at `path`, replacing any; returns `path`. Throws
// std::runtime_error "cannot write <path>" when the file cannot be written.
std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace com::corvanta::upload::test
