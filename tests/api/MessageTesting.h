#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "upload/api/Coding.h"

// Helpers for the message tests: bytes written as hex, encoding a message, and
// decoding from one block or from a stream that hands out a few bytes at a time
// (so every read also crosses buffer boundaries).

namespace com::corvanta::upload::test {

// "0A 03 61" -> the three bytes; spaces are ignored.
inline std::string hex(std::string_view text) {
  std::string bytes;
  std::istringstream in{std::string(text)};
  std::string pair;
  while (in >> pair) bytes.push_back(static_cast<char>(std::stoi(pair, nullptr, 16)));
  return bytes;
}

// The bytes as "0A 03 61", for readable failure messages.
inline std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!text.empty()) text.push_back(' ');
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0xF]);
  }
  return text;
}

// The encoding of the message by its own writeTo.
template <class M>
std::string encode(const M& message) {
  std::string bytes;
  {
    google::protobuf::io::StringOutputStream output(&bytes);
    google::protobuf::io::CodedOutputStream coded(&output);
    message.writeTo(coded);
  }
  return bytes;
}

// Decodes with M's parser; the stream is kept so the caller can look at it after.
template <class M>
class Decoding {
 public:
  Decoding(std::string bytes, int blockSize)
      : bytes_(std::move(bytes)),
        array_(bytes_.data(), static_cast<int>(bytes_.size()), blockSize > 0 ? blockSize : -1),
        stream_(&array_) {}

  google::protobuf::io::CodedInputStream& stream() { return stream_; }

  M parse() { return M::parser().parsePartialFrom(stream_); }

  // The error of a decoding that must fail; records a test failure if it does not.
  api::InvalidProtocolBufferException failure() {
    try {
      parse();
    } catch (const api::InvalidProtocolBufferException& e) {
      return e;
    }
    ADD_FAILURE() << "decoding succeeded";
    return api::InvalidProtocolBufferException("no failure");
  }

 private:
  const std::string bytes_;  // the streams read from it
  google::protobuf::io::ArrayInputStream array_;
  google::protobuf::io::CodedInputStream stream_;
};

// Runs check on a Decoding<M> of the hex input once reading from one array and
// once byte by byte.
template <class M, class Check>
void forEachBlockSize(const std::string& input, Check check) {
  for (const int blockSize : {0, 1}) {
    SCOPED_TRACE(input + " / block size " + std::to_string(blockSize));
    Decoding<M> decoding(hex(input), blockSize);
    check(decoding);
  }
}

// The unfinished message of a decoding that must fail with expected's text.
template <class M>
M unfinishedMessage(Decoding<M>& decoding, const api::InvalidProtocolBufferException& expected) {
  const api::InvalidProtocolBufferException error = decoding.failure();
  EXPECT_STREQ(error.what(), expected.what());
  const M* message = error.unfinishedMessage<M>();
  EXPECT_NE(message, nullptr);
  return message != nullptr ? *message : M();
}

}  // namespace com::corvanta::upload::test
