#include "upload/api/FieldReader.h"

#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format.h>
#include <google/protobuf/wire_format_lite.h>

#include <limits>

namespace com::corvanta::upload::api {
namespace {

using google::protobuf::internal::WireFormat;
using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::CodedInputStream;

constexpr int kMaxVarintBytes = 10;

// True when nothing more can be read: the end of the input or of the current limit.
bool atEnd(CodedInputStream& input) {
  const void* data;
  int size;
  return !input.GetDirectBufferPointer(&data, &size);
}

// The runtime answers a failed varint read with false only; tell input cut short
// from a varint that runs over ten bytes.
InvalidProtocolBufferException varintFailure(CodedInputStream& input, int start) {
  if (input.CurrentPosition() - start < kMaxVarintBytes && atEnd(input)) {
    return InvalidProtocolBufferException::truncatedMessage();
  }
  return InvalidProtocolBufferException::malformedVarint();
}

// The runtime's skipping answers false only; name the most likely cause from where
// it left the stream.
InvalidProtocolBufferException skipFailure(CodedInputStream& input,
                                           WireFormatLite::WireType wireType, int start) {
  if (input.RecursionBudget() < 0) return InvalidProtocolBufferException::recursionLimitExceeded();
  if (wireType == WireFormatLite::WIRETYPE_START_GROUP) {
    // A group that ran to the end of the input at a field boundary was never closed.
    // (One closed by another number's end-group tag as the input's last bytes reads
    // as cut short: the runtime keeps the tag it stopped at to itself.)
    if (!input.ConsumedEntireMessage() && atEnd(input)) {
      return InvalidProtocolBufferException::truncatedMessage();
    }
    return InvalidProtocolBufferException::invalidEndTag();
  }
  if (atEnd(input)) return InvalidProtocolBufferException::truncatedMessage();
  if (wireType == WireFormatLite::WIRETYPE_LENGTH_DELIMITED && input.CurrentPosition() > start) {
    return InvalidProtocolBufferException::negativeSize();
  }
  return InvalidProtocolBufferException::malformedVarint();
}

}  // namespace

std::uint32_t FieldReader::readTag(CodedInputStream& input) {
  if (atEnd(input)) {
    // Let the runtime record the end of the input or of the limit, so that
    // LastTagWas(0) and ConsumedEntireMessage() report it. Only the stream's total
    // byte limit stops reading anywhere else.
    if (input.ReadTag() == 0 && input.ConsumedEntireMessage()) return 0;
    throw InvalidProtocolBufferException::sizeLimitExceeded();
  }
  // Read as a plain varint: the runtime's tag reader answers 0 alike for a zero tag, a
  // malformed varint and input cut short, and each has its own error.
  const int start = input.CurrentPosition();
  std::uint64_t value;
  if (!input.ReadVarint64(&value)) throw varintFailure(input, start);
  const auto tag = static_cast<std::uint32_t>(value);
  input.SetLastTag(tag);
  if (WireFormatLite::GetTagFieldNumber(tag) == 0) {
    throw InvalidProtocolBufferException::invalidTag();
  }
  return tag;
}

std::string FieldReader::readString(CodedInputStream& input) {
  const int size = checkedSize(readVarint32(input));
  std::string value;
  if (!input.ReadString(&value, size)) throw InvalidProtocolBufferException::truncatedMessage();
  if (!google::protobuf::internal::IsStructurallyValidUTF8(value.data(), size)) {
    throw InvalidProtocolBufferException::invalidUtf8();
  }
  return value;
}

std::int64_t FieldReader::readInt64(CodedInputStream& input) {
  const int start = input.CurrentPosition();
  std::uint64_t value;
  if (!input.ReadVarint64(&value)) throw varintFailure(input, start);
  return static_cast<std::int64_t>(value);
}

bool FieldReader::skipField(CodedInputStream& input, std::uint32_t tag,
                            UnknownFields& unknownFields) {
  const WireFormatLite::WireType wireType = WireFormatLite::GetTagWireType(tag);
  if (wireType == WireFormatLite::WIRETYPE_END_GROUP) return false;
  if (wireType > WireFormatLite::WIRETYPE_FIXED32) {
    throw InvalidProtocolBufferException::invalidWireType();
  }
  google::protobuf::UnknownFieldSet& fields = unknownFields.mutableFieldSet();
  const int count = fields.field_count();
  const int start = input.CurrentPosition();
  if (WireFormat::SkipField(&input, tag, &fields)) return true;
  // The runtime adds a string or group before reading it; drop what it left half read.
  fields.DeleteSubrange(count, fields.field_count() - count);
  throw skipFailure(input, wireType, start);
}

std::uint32_t FieldReader::readVarint32(CodedInputStream& input) {
  const int start = input.CurrentPosition();
  std::uint32_t value;
  if (!input.ReadVarint32(&value)) throw varintFailure(input, start);
  return value;
}

int FieldReader::checkedSize(std::uint32_t length) {
  if (length > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    throw InvalidProtocolBufferException::negativeSize();
  }
  return static_cast<int>(length);
}

}  // namespace com::corvanta::upload::api
