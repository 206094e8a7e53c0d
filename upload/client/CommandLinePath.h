#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace com::corvanta::upload::client {

// Paths as the uploader takes them from its command line.
//
// The text of an argument is tidied the same way on every platform: every run of "/"
// becomes one "/", and a trailing "/" is dropped (the root "/" stays "/"). "." and ".."
// stay as they are: nothing is resolved, so what the user typed is what every line
// of output shows. Stateless; safe to call from any thread.
namespace command_line_path {

// The path made from the text of one argument.
std::filesystem::path fromArgument(std::string_view text);

// True when stat() succeeds on the path, links followed; whatever makes it fail
// (a broken link, an unsearchable directory on the way) answers false.
bool exists(const std::filesystem::path& path);

// The absolute form: a relative path is put behind the working directory and a "/",
// without resolving "." or "..".
std::string absoluteText(const std::filesystem::path& path);

// The last element of the path, or nothing for the root directory.
std::optional<std::string> lastElement(const std::filesystem::path& path);

// The path to hand to system calls: the empty path stands for the working directory.
std::filesystem::path forSystem(const std::filesystem::path& path);

}  // namespace command_line_path

}  // namespace com::corvanta::upload::client
