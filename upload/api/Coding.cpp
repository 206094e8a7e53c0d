#include "upload/api/Coding.h"

// The runtime's skipping of one unknown field, the encoded size of an unknown-field set
// and its UTF-8 check exist only under google::protobuf::internal (its generated code
// calls them the same way); everything else here is the public stream interface.
#include <google/protobuf/stubs/common.h>
#include <google/protobuf/wire_format.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>

namespace com::corvanta::upload::api {

using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;
using google::protobuf::internal::WireFormat;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

InvalidProtocolBufferException::InvalidProtocolBufferException(const std::string& description)
    : std::runtime_error(description) {}

InvalidProtocolBufferException InvalidProtocolBufferException::truncatedMessage() {
  return InvalidProtocolBufferException(
      "While parsing a protocol message, the input ended unexpectedly in the middle of a "
      "field.  This could mean either that the input has been truncated or that an embedded "
      "message misreported its own length.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::negativeSize() {
  return InvalidProtocolBufferException(
      "CodedInputStream encountered an embedded string or message which claimed to have "
      "negative size.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::malformedVarint() {
  return InvalidProtocolBufferException("CodedInputStream encountered a malformed varint.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::invalidTag() {
  return InvalidProtocolBufferException("Protocol message contained an invalid tag (zero).");
}

InvalidProtocolBufferException InvalidProtocolBufferException::invalidEndTag() {
  return InvalidProtocolBufferException(
      "Protocol message end-group tag did not match expected tag.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::invalidWireType() {
  return InvalidProtocolBufferException("Protocol message tag had invalid wire type.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::recursionLimitExceeded() {
  return InvalidProtocolBufferException(
      "Protocol message had too many levels of nesting.  May be malicious.  Use "
      "CodedInputStream::SetRecursionLimit() to increase the depth limit.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::sizeLimitExceeded() {
  return InvalidProtocolBufferException(
      "Protocol message was too large.  May be malicious.  Use "
      "CodedInputStream::SetTotalBytesLimit() to increase the size limit.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::invalidUtf8() {
  return InvalidProtocolBufferException("Protocol message had invalid UTF-8.");
}

namespace {

// A tag is the field number times 8 plus the wire type.
constexpr std::uint32_t kVarint = 0;
constexpr std::uint32_t kLengthDelimited = 2;
constexpr std::uint32_t kStartGroup = 3;
constexpr std::uint32_t kEndGroup = 4;
constexpr std::uint32_t kFixed32 = 5;

constexpr std::uint32_t makeTag(int number, std::uint32_t wireType) {
  return (static_cast<std::uint32_t>(number) << 3) | wireType;
}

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
InvalidProtocolBufferException skipFailure(CodedInputStream& input, std::uint32_t wireType,
                                           int start) {
  if (input.RecursionBudget() < 0) return InvalidProtocolBufferException::recursionLimitExceeded();
  if (wireType == kStartGroup) {
    // A group that ran to the end of the input at a field boundary was never closed.
    // (One closed by another number's end-group tag as the input's last bytes reads
    // as cut short: the runtime keeps the tag it stopped at to itself.)
    if (!input.ConsumedEntireMessage() && atEnd(input)) {
      return InvalidProtocolBufferException::truncatedMessage();
    }
    return InvalidProtocolBufferException::invalidEndTag();
  }
  if (atEnd(input)) return InvalidProtocolBufferException::truncatedMessage();
  if (wireType == kLengthDelimited && input.CurrentPosition() > start) {
    return InvalidProtocolBufferException::negativeSize();
  }
  return InvalidProtocolBufferException::malformedVarint();
}

// A varint of up to ten bytes, keeping its low 32 bits.
std::uint32_t readVarint32(CodedInputStream& input) {
  const int start = input.CurrentPosition();
  std::uint32_t value;
  if (!input.ReadVarint32(&value)) throw varintFailure(input, start);
  return value;
}

// The length as a size; a length that is negative as an int32 is refused.
int checkedSize(std::uint32_t length) {
  if (length > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
    throw InvalidProtocolBufferException::negativeSize();
  }
  return static_cast<int>(length);
}

}  // namespace

std::uint32_t readTag(CodedInputStream& input) {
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
  if ((tag >> 3) == 0) throw InvalidProtocolBufferException::invalidTag();
  return tag;
}

std::string readString(CodedInputStream& input) {
  const int size = checkedSize(readVarint32(input));
  std::string value;
  if (!input.ReadString(&value, size)) throw InvalidProtocolBufferException::truncatedMessage();
  // Refused, not repaired: file names, which need not be UTF-8, get utils::toValidUtf8 instead.
  if (!google::protobuf::internal::IsStructurallyValidUTF8(value.data(), size)) {
    throw InvalidProtocolBufferException::invalidUtf8();
  }
  return value;
}

std::int64_t readInt64(CodedInputStream& input) {
  const int start = input.CurrentPosition();
  std::uint64_t value;
  if (!input.ReadVarint64(&value)) throw varintFailure(input, start);
  return static_cast<std::int64_t>(value);
}

bool skipField(CodedInputStream& input, std::uint32_t tag, UnknownFieldSet& unknownFields) {
  const std::uint32_t wireType = tag & 7;
  if (wireType == kEndGroup) return false;
  if (wireType > kFixed32) throw InvalidProtocolBufferException::invalidWireType();
  const int count = unknownFields.field_count();
  const int start = input.CurrentPosition();
  if (WireFormat::SkipField(&input, tag, &unknownFields)) return true;
  // The runtime adds a string or group before reading it; drop what it left half read.
  unknownFields.DeleteSubrange(count, unknownFields.field_count() - count);
  throw skipFailure(input, wireType, start);
}

CodedInputStream::Limit beginMessage(CodedInputStream& input) {
  const std::uint32_t length = readVarint32(input);
  if (input.RecursionBudget() <= 0) throw InvalidProtocolBufferException::recursionLimitExceeded();
  const int size = checkedSize(length);
  const int available = input.BytesUntilLimit();
  if (available >= 0 && size > available) throw InvalidProtocolBufferException::truncatedMessage();
  return input.IncrementRecursionDepthAndPushLimit(size).first;
}

void endMessage(CodedInputStream& input, CodedInputStream::Limit limit) {
  if (!input.LastTagWas(0)) throw InvalidProtocolBufferException::invalidEndTag();
  // A stream without a limit may end inside the record; that is no message end.
  if (input.BytesUntilLimit() != 0) throw InvalidProtocolBufferException::truncatedMessage();
  input.DecrementRecursionDepthAndPopLimit(limit);
}

std::size_t lengthDelimitedSize(int number, std::uint32_t length) {
  // Every wire type gives a tag of the same length for one field number.
  return CodedOutputStream::VarintSize32(makeTag(number, kLengthDelimited)) +
         CodedOutputStream::VarintSize32(length) + length;
}

void writeLengthPrefix(CodedOutputStream& output, int number, std::uint32_t length) {
  output.WriteTag(makeTag(number, kLengthDelimited));
  output.WriteVarint32(length);
}

std::size_t fieldSize(int number, const std::string& value) {
  return value.empty() ? 0 : lengthDelimitedSize(number, static_cast<std::uint32_t>(value.size()));
}

std::size_t fieldSize(int number, std::int64_t value) {
  if (value == 0) return 0;
  return CodedOutputStream::VarintSize32(makeTag(number, kVarint)) +
         CodedOutputStream::VarintSize64(static_cast<std::uint64_t>(value));
}

void writeField(CodedOutputStream& output, int number, const std::string& value) {
  if (value.empty()) return;
  writeLengthPrefix(output, number, static_cast<std::uint32_t>(value.size()));
  output.WriteString(value);
}

void writeField(CodedOutputStream& output, int number, std::int64_t value) {
  if (value == 0) return;
  output.WriteTag(makeTag(number, kVarint));
  output.WriteVarint64(static_cast<std::uint64_t>(value));
}

namespace {

// Unsigned arithmetic wraps by definition; the conversion back to signed is modular.
std::int32_t toSigned(std::uint32_t h) { return static_cast<std::int32_t>(h); }
std::uint32_t toUnsigned(std::int32_t h) { return static_cast<std::uint32_t>(h); }

constexpr char32_t kReplacement = 0xFFFD;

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
  if ((lead & 0xE0) == 0xC0) {
    count = 2, point = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    count = 3, point = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    count = 4, point = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacement;
  }
  if (i + count > text.size()) return kReplacement;
  for (std::size_t k = 1; k < count; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    if (!isContinuation(byte)) return kReplacement;
    point = (point << 6) | (byte & 0x3F);
  }
  if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return kReplacement;
  }
  length = count;
  return point;
}

// The hash of a UTF-8 text over its UTF-16 code units; 0 for the empty text. A byte
// that starts no valid UTF-8 sequence counts as U+FFFD.
std::int32_t hashText(std::string_view utf8) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length;
    const char32_t point = decodeAt(utf8, i, length);
    i += length;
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

// The low 32 bits of value ^ (value >> 32), the shift taken on the unsigned bits.
std::int32_t hashInt64(std::int64_t value) {
  // Folded as ByteSizeValue::hashCode is; kept here, as upload/api includes no client code.
  const auto bits = static_cast<std::uint64_t>(value);
  return toSigned(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

// The 31-based hash of the bytes as unsigned values; 0 for no bytes.
std::int32_t hashBytes(std::string_view bytes) {
  std::uint32_t h = 0;
  for (const char byte : bytes) h = 31u * h + static_cast<unsigned char>(byte);
  return toSigned(h);
}

// Indices of the fields grouped by number, then by wire type, each group keeping
// the order in which its fields were read: the order that equality and hash see.
std::vector<int> canonicalOrder(const UnknownFieldSet& set) {
  std::vector<int> order(static_cast<std::size_t>(set.field_count()));
  for (int i = 0; i < set.field_count(); ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&set](int a, int b) {
    const UnknownField& x = set.field(a);
    const UnknownField& y = set.field(b);
    if (x.number() != y.number()) return x.number() < y.number();
    return x.type() < y.type();
  });
  return order;
}

bool equalFields(const UnknownField& x, const UnknownField& y) {
  if (x.number() != y.number() || x.type() != y.type()) return false;
  switch (x.type()) {
    case UnknownField::TYPE_VARINT:
      return x.varint() == y.varint();
    case UnknownField::TYPE_FIXED32:
      return x.fixed32() == y.fixed32();
    case UnknownField::TYPE_FIXED64:
      return x.fixed64() == y.fixed64();
    case UnknownField::TYPE_LENGTH_DELIMITED:
      return x.length_delimited() == y.length_delimited();
    case UnknownField::TYPE_GROUP:
      return equalUnknownFields(x.group(), y.group());
  }
  return false;
}

std::int32_t hashValue(const UnknownField& field) {
  switch (field.type()) {
    case UnknownField::TYPE_VARINT:
      return hashInt64(static_cast<std::int64_t>(field.varint()));
    case UnknownField::TYPE_FIXED32:
      return static_cast<std::int32_t>(field.fixed32());
    case UnknownField::TYPE_FIXED64:
      return hashInt64(static_cast<std::int64_t>(field.fixed64()));
    case UnknownField::TYPE_LENGTH_DELIMITED:
      return hashBytes(field.length_delimited());
    case UnknownField::TYPE_GROUP:
      return hashUnknownFields(field.group());
  }
  return 0;
}

}  // namespace

std::size_t unknownFieldsSize(const UnknownFieldSet& fields) {
  return WireFormat::ComputeUnknownFieldsSize(fields);
}

void writeUnknownFields(CodedOutputStream& output, const UnknownFieldSet& fields) {
  WireFormat::SerializeUnknownFields(fields, &output);
}

bool equalUnknownFields(const UnknownFieldSet& a, const UnknownFieldSet& b) {
  if (a.field_count() != b.field_count()) return false;
  const std::vector<int> orderA = canonicalOrder(a);
  const std::vector<int> orderB = canonicalOrder(b);
  for (std::size_t i = 0; i < orderA.size(); ++i) {
    if (!equalFields(a.field(orderA[i]), b.field(orderB[i]))) return false;
  }
  return true;
}

std::int32_t hashUnknownFields(const UnknownFieldSet& fields) {
  std::uint32_t h = 0;
  for (const int i : canonicalOrder(fields)) {
    const UnknownField& field = fields.field(i);
    h = 31u * h + static_cast<std::uint32_t>(field.number());
    h = 31u * h + static_cast<std::uint32_t>(field.type());
    h = 31u * h + static_cast<std::uint32_t>(hashValue(field));
  }
  return static_cast<std::int32_t>(h);
}

std::int32_t hashStart(const google::protobuf::Descriptor* descriptor) {
  const auto identity = static_cast<std::int64_t>(std::hash<const void*>{}(descriptor));
  return toSigned(41u * 19u + toUnsigned(hashInt64(identity)));
}

std::int32_t hashStep(std::int32_t h, int number, std::int32_t valueHash) {
  const std::uint32_t withNumber = 37u * toUnsigned(h) + static_cast<std::uint32_t>(number);
  return toSigned(53u * withNumber + toUnsigned(valueHash));
}

std::int32_t hashFinish(std::int32_t h, std::int32_t unknownFieldsHash) {
  return toSigned(29u * toUnsigned(h) + toUnsigned(unknownFieldsHash));
}

std::int32_t hashField(std::int32_t h, int number, const std::string& value) {
  return hashStep(h, number, hashText(value));
}

std::int32_t hashField(std::int32_t h, int number, std::int64_t value) {
  return hashStep(h, number, hashInt64(value));
}

}  // namespace com::corvanta::upload::api
