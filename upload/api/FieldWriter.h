#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace com::corvanta::upload::api {

// The writes that the message encoders are made of, over the protobuf runtime's
// stream writer, with the sizes that go with them. Singular fields that hold their
// default (the empty text, 0) take no bytes and are not written.
//
// Thread-safety: stateless; a stream belongs to the thread that encodes into it.
class FieldWriter {
 public:
  FieldWriter() = delete;

  // The bytes of a string field: 0 for the empty text, else tag, length and bytes.
  static std::size_t stringSize(int number, const std::string& value);

  // Writes a string field unless the text is empty.
  static void writeString(google::protobuf::io::CodedOutputStream& output, int number,
                          const std::string& value);

  // The bytes of an int64 field: 0 for 0, else tag and varint (10 bytes when negative).
  static std::size_t int64Size(int number, std::int64_t value);

  // Writes an int64 field unless the value is 0.
  static void writeInt64(google::protobuf::io::CodedOutputStream& output, int number,
                         std::int64_t value);

  // The bytes of one element of a repeated message field: tag, length and the
  // element's own encoding, which may be empty.
  template <class M>
  static std::size_t messageSize(int number, const M& message) {
    const auto size = static_cast<std::uint32_t>(message.getSerializedSize());
    return tagSize(number) + google::protobuf::io::CodedOutputStream::VarintSize32(size) + size;
  }

  // Writes one element of a repeated message field.
  template <class M>
  static void writeMessage(google::protobuf::io::CodedOutputStream& output, int number,
                           const M& message) {
    using google::protobuf::internal::WireFormatLite;
    output.WriteTag(WireFormatLite::MakeTag(number, WireFormatLite::WIRETYPE_LENGTH_DELIMITED));
    output.WriteVarint32(static_cast<std::uint32_t>(message.getSerializedSize()));
    message.writeTo(output);
  }

 private:
  static std::size_t tagSize(int number);
};

}  // namespace com::corvanta::upload::api
