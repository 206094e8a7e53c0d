#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <string>

#include "upload/api/InvalidProtocolBufferException.h"
#include "upload/api/Parser.h"
#include "upload/api/UnknownFields.h"

namespace com::corvanta::upload::api {

// The reads that the message decoders are made of, over the protobuf runtime's
// stream reader: each either returns a value read in full or throws
// InvalidProtocolBufferException, so a decoder never stores half a field.
//
// Nothing here writes to the log: UTF-8 is checked without the runtime's logging
// validator.
//
// Thread-safety: stateless; a stream belongs to the thread that decodes from it.
class FieldReader {
 public:
  FieldReader() = delete;

  // Runs the decoding loop of one message: reads tags until the end of the input
  // (or of the current limit) or an end-group tag; each tag goes first to readKnown,
  // which reads the field and returns true if the tag is one of the type's own
  // fields with the schema's wire type, and otherwise to skipField. Leaves
  // input.LastTagWas(0) true after the end of the input, false after an end-group
  // tag. Throws InvalidProtocolBufferException on malformed input.
  template <class ReadKnown>
  static void readFields(google::protobuf::io::CodedInputStream& input,
                         UnknownFields& unknownFields, ReadKnown readKnown) {
    for (;;) {
      const std::uint32_t tag = readTag(input);
      if (tag == 0) return;
      if (readKnown(tag)) continue;
      if (!skipField(input, tag, unknownFields)) return;
    }
  }

  // The next tag, or 0 at the end of the input or of the current limit. Throws on a
  // tag whose field number is 0, on a malformed varint and on input cut short.
  static std::uint32_t readTag(google::protobuf::io::CodedInputStream& input);

  // A length-delimited text that must be valid UTF-8.
  static std::string readString(google::protobuf::io::CodedInputStream& input);

  // A varint of up to ten bytes taken as a two's-complement int64.
  static std::int64_t readInt64(google::protobuf::io::CodedInputStream& input);

  // Reads the field that tag starts and adds it to unknownFields; returns false,
  // having read nothing, when tag is an end-group tag. A field that fails to read
  // leaves unknownFields as it was.
  static bool skipField(google::protobuf::io::CodedInputStream& input, std::uint32_t tag,
                        UnknownFields& unknownFields);

  // A length-delimited embedded message, decoded by parser within its length and one
  // nesting level deeper. Throws when the stream's recursion limit is reached, when
  // the length is negative or runs past the enclosing limit or the input, and when
  // the embedded message stops at an end-group tag or short of its length.
  template <class T>
  static T readMessage(google::protobuf::io::CodedInputStream& input, const Parser<T>& parser) {
    const std::uint32_t length = readVarint32(input);
    if (input.RecursionBudget() <= 0)
      throw InvalidProtocolBufferException::recursionLimitExceeded();
    const int size = checkedSize(length);
    const int available = input.BytesUntilLimit();
    if (available >= 0 && size > available)
      throw InvalidProtocolBufferException::truncatedMessage();
    const auto limit = input.IncrementRecursionDepthAndPushLimit(size).first;
    T message = parser.parsePartialFrom(input);
    if (!input.LastTagWas(0)) throw InvalidProtocolBufferException::invalidEndTag();
    // A stream without a limit may end inside the record; that is no message end.
    if (input.BytesUntilLimit() != 0) throw InvalidProtocolBufferException::truncatedMessage();
    input.DecrementRecursionDepthAndPopLimit(limit);
    return message;
  }

 private:
  // A varint of up to ten bytes, keeping its low 32 bits.
  static std::uint32_t readVarint32(google::protobuf::io::CodedInputStream& input);

  // The length as a size; a length that is negative as an int32 is refused.
  static int checkedSize(std::uint32_t length);
};

}  // namespace com::corvanta::upload::api
