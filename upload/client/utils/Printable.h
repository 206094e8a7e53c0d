#pragma once

#include <string>
#include <string_view>

namespace com::corvanta::upload::client::utils {

// Returns `text` with every byte outside printable ASCII (0x20 to 0x7E) written as an
// escape: "\t", "\n" and "\r" by name, any other as "\x" and two lowercase hex digits.
// For text that a server sent, before it reaches a terminal: a carriage return or an
// escape sequence could otherwise overwrite or hide what the uploader printed. Text of
// printable ASCII comes back unchanged. Never fails but for memory.
std::string printable(std::string_view text);

}  // namespace com::corvanta::upload::client::utils
