#pragma once

#include <google/protobuf/descriptor.h>

#include <cstdint>
#include <string_view>

namespace com::corvanta::upload::api {

// The pieces of a message's hash code, in signed 32-bit arithmetic that wraps on
// overflow: a message starts with start(), adds one field(...) step per field and
// ends with finish(...).
//
// Text hashes run over UTF-16 code units (s = 31 * s + unit), so a text hashes the
// same as in other clients of the service; int64 values fold their two halves.
//
// Thread-safety: stateless; every operation may be called from any thread.
class HashCodes {
 public:
  HashCodes() = delete;

  // 41 * 19 + the descriptor's identity hash, which stays the same for the life of
  // the process (not across runs).
  static std::int32_t start(const google::protobuf::Descriptor* descriptor);

  // h * 37 + number, then * 53 + valueHash.
  static std::int32_t field(std::int32_t h, int number, std::int32_t valueHash);

  // h * 29 + unknownFieldsHash.
  static std::int32_t finish(std::int32_t h, std::int32_t unknownFieldsHash);

  // The hash of a UTF-8 text over its UTF-16 code units; 0 for the empty text. A
  // byte that starts no valid UTF-8 sequence counts as U+FFFD.
  static std::int32_t ofText(std::string_view utf8);

  // The low 32 bits of value XOR (value >>> 32).
  static std::int32_t ofLong(std::int64_t value);

  // 31-based hash over the bytes, as unsigned values; 0 for no bytes.
  static std::int32_t ofBytes(std::string_view bytes);
};

}  // namespace com::corvanta::upload::api
