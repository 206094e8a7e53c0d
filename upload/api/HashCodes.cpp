/*
 * Computes hash pieces in unsigned 32-bit arithmetic that wraps, then converts back to signed:
 * start, field and finish fold a message together, and ofText hashes UTF-8 as the UTF-16 units it
 * decodes to, counting each malformed byte as U+FFFD.
 */
#include "upload/api/HashCodes.h"

#include <cstddef>
#include <functional>

namespace com::corvanta::upload::api {
namespace {

// Unsigned arithmetic wraps by definition; the conversion back to signed is modular.
std::int32_t toSigned(std::uint32_t h) { return static_cast<std::int32_t>(h); }
std::uint32_t toUnsigned(std::int32_t h) { return static_cast<std::uint32_t>(h); }

constexpr char32_t kReplacement = 0xFFFD;

// Continuation bytes have the form 10xxxxxx.
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the sequence at text[i]; returns the code point and sets length to the
// bytes it takes, or returns U+FFFD with length 1 for a byte that starts none.
char32_t decodeAt(std::string_view text, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t count;
  char32_t point;
  char32_t minimum;
  // The lead byte gives the length and its payload bits: 0xC3 starts two bytes with payload 3.
  if ((lead & 0xE0) == 0xC0) {
    count = 2, point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, point = lead & 0x07, minimum = 0x10000;
  } else {
    // A stray continuation byte or a lead of 0xF8 and above.
    return kReplacement;
  }
  // A sequence cut off by the end of the text; length stays 1, so the next byte is read afresh.
  if (i + count > text.size()) return kReplacement;
  for (std::size_t k = 1; k < count; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if (!isContinuation(byte)) return kReplacement;
    point = (point << 6) | (byte & 0x3F);
  }
  // Refuses overlong forms (C0 80 decodes to 0, under 0x80), points past U+10FFFF and surrogates.
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return kReplacement;
  }
  length = count;
  return point;
}

}  // namespace

std::int32_t HashCodes::start(const google::protobuf::Descriptor* descriptor) {
  // The pointer's hash, folded to 32 bits by ofLong.
  const auto identity = static_cast<std::int64_t>(std::hash<const void*>{}(descriptor));
  return toSigned(41u * 19u + toUnsigned(ofLong(identity)));
}

std::int32_t HashCodes::field(std::int32_t h, int number, std::int32_t valueHash) {
  const std::uint32_t withNumber = 37u * toUnsigned(h) + static_cast<std::uint32_t>(number);
  return toSigned(53u * withNumber + toUnsigned(valueHash));
}

std::int32_t HashCodes::finish(std::int32_t h, std::int32_t unknownFieldsHash) {
  return toSigned(29u * toUnsigned(h) + toUnsigned(unknownFieldsHash));
}

std::int32_t HashCodes::ofText(std::string_view utf8) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length;
    const char32_t point = decodeAt(utf8, i, length);
    i += length;
    // Split into a surrogate pair: U+1F600 has offset 0xF600, giving units 0xD83D and 0xDE00.
    if (point >= 0x10000) {
      const char32_t offset = point - 0x10000;
      h = 31u * h + (0xD800u + (offset >> 10));
      h = 31u * h + (0xDC00u + (offset & 0x3FF));
    } else {
      h = 31u * h + point;
    }
  }
  return toSigned(h);
}

std::int32_t HashCodes::ofLong(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  // The shift is logical on the unsigned copy: -1 gives 0xFFFFFFFF00000000, whose low half is 0.
  return toSigned(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

std::int32_t HashCodes::ofBytes(std::string_view bytes) {
  std::uint32_t h = 0;
  // Bytes count as 0 to 255, so 0xFF adds 255.
  for (const char byte : bytes) h = 31u * h + static_cast<unsigned char>(byte);
  return toSigned(h);
}

}  // namespace com::corvanta::upload::api
