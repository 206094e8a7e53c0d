/*
 * Turns argument text into paths by plain string work, resolving nothing, and answers existence
 * with one stat() call.
 */
#include "upload/client/CommandLinePath.h"

#include <sys/stat.h>

#include <system_error>

namespace com::corvanta::upload::client {

std::filesystem::path command_line_path::fromArgument(std::string_view text) {
  std::string tidy;
  tidy.reserve(text.size());
  for (char c : text) {
    // A slash directly after a slash is dropped, so "a//b///" tidies to "a/b/".
    if (c == '/' && !tidy.empty() && tidy.back() == '/') continue;
    tidy.push_back(c);
  }
  // The size check keeps the root "/" whole; "a/b/" becomes "a/b".
  if (tidy.size() > 1 && tidy.back() == '/') tidy.pop_back();
  return std::filesystem::path(std::move(tidy));
}

std::filesystem::path command_line_path::forSystem(const std::filesystem::path& path) {
  return path.empty() ? std::filesystem::path(".") : path;
}

bool command_line_path::exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(forSystem(path).c_str(), &info) == 0;
}

std::string command_line_path::absoluteText(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (!text.empty() && text.front() == '/') return text;
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).native();
  // When the working directory cannot be read, the relative text comes back unchanged.
  if (ec) return text;
  if (text.empty()) return cwd;
  // With the root as working directory, "x" gives "/x" rather than "//x".
  if (cwd != "/") cwd += '/';
  return cwd + text;
}

std::optional<std::string> command_line_path::lastElement(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text == "/") return std::nullopt;
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

}  // namespace com::corvanta::upload::client
