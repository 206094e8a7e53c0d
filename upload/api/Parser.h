#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <limits>
#include <string_view>

#include "upload/api/InvalidProtocolBufferException.h"

namespace com::corvanta::upload::api {

// The parser of a message type T: decodes one T from a stream with T's builder.
//
// A parser has no state; the one instance of each type (T::parser()) may be used
// from any number of threads at once, each with its own input stream.
//
// T must offer T::newBuilder(), and its builder mergeFrom(CodedInputStream&), which
// throws InvalidProtocolBufferException on malformed input, and buildPartial().
template <class T>
class Parser {
 public:
  // Decodes a T from the input up to its end, the end of the current limit, or an
  // end-group tag; input.LastTagWas(0) tells a whole message from one that stopped
  // at an end-group tag, which the caller must refuse if it needs a whole message.
  // Throws InvalidProtocolBufferException carrying the T built from what was read
  // in full before the malformed part.
  T parsePartialFrom(google::protobuf::io::CodedInputStream& input) const {
    auto builder = T::newBuilder();
    try {
      builder.mergeFrom(input);
    } catch (InvalidProtocolBufferException& e) {
      e.setUnfinishedMessage(builder.buildPartial());
      throw;
    }
    return builder.buildPartial();
  }

  // Decodes a T from bytes, as above; more than 2 GiB of input is refused with
  // InvalidProtocolBufferException, as the stream cannot address it.
  T parsePartialFrom(std::string_view bytes) const {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      throw InvalidProtocolBufferException::sizeLimitExceeded();
    }
    google::protobuf::io::CodedInputStream input(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    return parsePartialFrom(input);
  }
};

}  // namespace com::corvanta::upload::api
