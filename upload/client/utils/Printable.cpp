/*
 * Copies printable ASCII as is and writes every other byte as an escape, so the output is never
 * shorter than the input.
 */
#include "upload/client/utils/Printable.h"

namespace com::corvanta::upload::client::utils {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so a byte such as 0xE9 compares as 233 rather than negative, and both nibbles
    // index kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7e) {
      out += c;
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += "\\x";
      // High nibble first, then low: byte 0x1B becomes "\x1b".
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

}  // namespace com::corvanta::upload::client::utils
