/*
 * Sizes and writes the string and int64 fields of the encoders, skipping the empty text and 0, so
 * each size matches the bytes its write emits.
 */
#include "upload/api/FieldWriter.h"

namespace com::corvanta::upload::api {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedOutputStream;

std::size_t FieldWriter::stringSize(int number, const std::string& value) {
  // StringSize counts the length varint and the bytes: "abc" as field 1 takes 1 + 1 + 3 = 5.
  return value.empty() ? 0 : tagSize(number) + WireFormatLite::StringSize(value);
}

void FieldWriter::writeString(CodedOutputStream& output, int number, const std::string& value) {
  if (!value.empty()) WireFormatLite::WriteString(number, value, &output);
}

std::size_t FieldWriter::int64Size(int number, std::int64_t value) {
  return value == 0 ? 0 : tagSize(number) + WireFormatLite::Int64Size(value);
}

void FieldWriter::writeInt64(CodedOutputStream& output, int number, std::int64_t value) {
  if (value != 0) WireFormatLite::WriteInt64(number, value, &output);
}

// Field 15 makes tag 120, one byte; field 16 makes tag 128, two.
std::size_t FieldWriter::tagSize(int number) {
  // Every wire type gives a tag of the same length for one field number.
  return CodedOutputStream::VarintSize32(
      WireFormatLite::MakeTag(number, WireFormatLite::WIRETYPE_VARINT));
}

}  // namespace com::corvanta::upload::api
