/*
 * Fills a buffer from OpenSSL's RAND_bytes and spells each byte as two lower-case digits, high
 * nibble first, so the byte 0x3c becomes "3c" and the text is twice the byte count.
 */
#include "tests/standin/RandomHex.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace com::corvanta::upload::standin {

std::string randomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("the random generator failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes);
  for (unsigned char b : raw) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

}  // namespace com::corvanta::upload::standin
