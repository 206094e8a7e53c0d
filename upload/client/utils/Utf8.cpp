#include "upload/client/utils/Utf8.h"

#include <cstddef>

namespace com::corvanta::upload::client::utils {
namespace {

// U+FFFD REPLACEMENT CHARACTER in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char lead = at(i);
    // The continuation bytes the lead calls for, and the range the first of them must
    // lie in: narrower after E0, ED, F0 and F4, which would otherwise allow overlong
    // forms, surrogates or code points past U+10FFFF.
    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      needed = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      needed = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      // 80 to C1 and F5 to FF start no sequence.
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t length = 1;
    while (length <= needed && i + length < bytes.size() && at(i + length) >= low &&
           at(i + length) <= high) {
      low = 0x80;
      high = 0xBF;
      ++length;
    }
    if (length == needed + 1) {
      out.append(bytes.substr(i, length));
    } else {
      // The byte that broke the sequence off is not part of the subpart: it is read
      // again as the start of what follows.
      out += kReplacement;
    }
    i += length;
  }
  return out;
}

}  // namespace com::corvanta::upload::client::utils
