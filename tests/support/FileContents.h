#pragma once

#include <filesystem>
#include <string>

namespace com::corvanta::upload::test {

// The bytes of the file at `path`, whole; an empty file gives an empty string. Throws
// std::runtime_error "cannot read <path>" when the file cannot be opened or a read
// fails, as one of a directory does. Keeps no state; safe from any thread.
std::string readFile(const std::filesystem::path& path);

}  // namespace com::corvanta::upload::test
