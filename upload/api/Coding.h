#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// The wire coding that the message types are made of, over the protobuf runtime's
// stream reader and writer: the decoding failure, the reads of the decoders, the
// sizes and writes of the encoders, the unknown fields, and the pieces of the hash
// code. Free functions without state: each may be called from any thread, and a
// stream belongs to the thread that reads or writes it.

namespace com::corvanta::upload::api {

// The error of a decoding that met malformed input: a zero or unreadable tag, a
// varint longer than ten bytes, input that ends inside a field, a negative length,
// text that is not UTF-8, a group that is not closed, or nesting deeper than the
// stream's recursion limit.
//
// It carries the unfinished message: the message built from the fields read in full
// before the failure (a field whose read failed is never in it). The message of the
// outermost parser that the error passed through is the one kept, so a caller of
// UploadResponse's parser sees an UploadResponse, not the Part that failed inside it.
//
// Thread-safety: an exception object is not changed once it has been thrown to its
// final catcher; const operations may then be called from any thread. Copies share
// the unfinished message, which is itself immutable.
class InvalidProtocolBufferException : public std::runtime_error {
 public:
  explicit InvalidProtocolBufferException(const std::string& description);

  // An error that already carries its unfinished message, for a caller that refuses
  // a message after decoding it (for example one that stopped at an end-group tag).
  template <class T>
  InvalidProtocolBufferException(const std::string& description, T unfinishedMessage)
      : std::runtime_error(description) {
    setUnfinishedMessage(std::move(unfinishedMessage));
  }

  // The errors of the usual kinds of malformed input, each with its fixed text.
  static InvalidProtocolBufferException truncatedMessage();
  static InvalidProtocolBufferException negativeSize();
  static InvalidProtocolBufferException malformedVarint();
  static InvalidProtocolBufferException invalidTag();
  static InvalidProtocolBufferException invalidEndTag();
  static InvalidProtocolBufferException invalidWireType();
  static InvalidProtocolBufferException recursionLimitExceeded();
  static InvalidProtocolBufferException sizeLimitExceeded();
  static InvalidProtocolBufferException invalidUtf8();

  // The unfinished message if it is a T, otherwise (another type, or none attached)
  // nullptr. The pointer stays valid as long as this exception or a copy of it lives.
  template <class T>
  const T* unfinishedMessage() const {
    return unfinishedMessage_ ? std::any_cast<T>(unfinishedMessage_.get()) : nullptr;
  }

  // Attaches (or replaces) the unfinished message; parsers call it before rethrowing.
  template <class T>
  void setUnfinishedMessage(T message) {
    unfinishedMessage_ = std::make_shared<const std::any>(std::move(message));
  }

 private:
  // Held behind a shared pointer so that copying the exception never allocates or
  // throws; null until a parser attaches a message.
  std::shared_ptr<const std::any> unfinishedMessage_;
};

// Reads. Each returns a value read in full or throws InvalidProtocolBufferException,
// so a decoder never stores half a field. None writes to the log: UTF-8 is checked
// without the runtime's logging validator.

// The next tag, or 0 at the end of the input or of the current limit. Throws on a
// tag whose field number is 0, on a malformed varint and on input cut short.
std::uint32_t readTag(google::protobuf::io::CodedInputStream& input);

// A length-delimited text that must be valid UTF-8.
std::string readString(google::protobuf::io::CodedInputStream& input);

// A varint of up to ten bytes taken as a two's-complement int64.
std::int64_t readInt64(google::protobuf::io::CodedInputStream& input);

// Reads the field that tag starts and adds it to unknownFields; returns false,
// having read nothing, when tag is an end-group tag. A field that fails to read
// leaves unknownFields as it was.
bool skipField(google::protobuf::io::CodedInputStream& input, std::uint32_t tag,
               google::protobuf::UnknownFieldSet& unknownFields);

// The decoding loop of one message: reads tags until the end of the input (or of the
// current limit) or an end-group tag; each tag goes first to readKnown, which reads
// the field and returns true if the tag is one of the type's own fields with the
// schema's wire type, and otherwise to skipField. Leaves input.LastTagWas(0) true
// after the end of the input, false after an end-group tag.
template <class ReadKnown>
void readFields(google::protobuf::io::CodedInputStream& input,
                google::protobuf::UnknownFieldSet& unknownFields, ReadKnown readKnown) {
  for (;;) {
    const std::uint32_t tag = readTag(input);
    if (tag == 0) return;
    if (readKnown(tag)) continue;
    if (!skipField(input, tag, unknownFields)) return;
  }
}

// The two halves of readMessage: the first reads the length, refuses it when the
// stream's recursion limit is reached, when it is negative or runs past the
// enclosing limit, and confines reading to it one nesting level deeper; the second
// refuses an embedded message that stopped at an end-group tag or short of its
// length, and restores the enclosing limit.
google::protobuf::io::CodedInputStream::Limit beginMessage(
    google::protobuf::io::CodedInputStream& input);
void endMessage(google::protobuf::io::CodedInputStream& input,
                google::protobuf::io::CodedInputStream::Limit limit);

// A length-delimited embedded message, decoded by parser within its length.
template <class Parser>
auto readMessage(google::protobuf::io::CodedInputStream& input, const Parser& parser) {
  const auto limit = beginMessage(input);
  auto message = parser.parsePartialFrom(input);
  endMessage(input, limit);
  return message;
}

// Sizes and writes of one known field, by its type. A singular field that holds its
// default (the empty text, 0) takes no bytes and is not written; a repeated message
// field is one record per element, each its tag, its length and the element's own
// encoding (which may be empty).

std::size_t fieldSize(int number, const std::string& value);
std::size_t fieldSize(int number, std::int64_t value);
void writeField(google::protobuf::io::CodedOutputStream& output, int number,
                const std::string& value);
void writeField(google::protobuf::io::CodedOutputStream& output, int number, std::int64_t value);

// The bytes of a length-delimited record of length bytes: tag, length, content.
std::size_t lengthDelimitedSize(int number, std::uint32_t length);

// Writes the tag and the length of a length-delimited record; the content follows.
void writeLengthPrefix(google::protobuf::io::CodedOutputStream& output, int number,
                       std::uint32_t length);

template <class M>
std::size_t fieldSize(int number, const std::vector<M>& elements) {
  std::size_t size = 0;
  for (const M& element : elements) {
    size += lengthDelimitedSize(number, static_cast<std::uint32_t>(element.getSerializedSize()));
  }
  return size;
}

template <class M>
void writeField(google::protobuf::io::CodedOutputStream& output, int number,
                const std::vector<M>& elements) {
  for (const M& element : elements) {
    writeLengthPrefix(output, number, static_cast<std::uint32_t>(element.getSerializedSize()));
    element.writeTo(output);
  }
}

// Unknown fields: the fields of a decoded input that its message type does not define
// (or that came with another wire type than the schema's), written back after the
// known ones in the order they are held.
//
// Equality and hash look at the fields grouped by number and, within one number, by
// wire type, keeping the order of the input inside each group: a varint and a string
// of field 5 compare the same whichever came first, two varints of field 5 do not.
// Groups compare and hash their nested fields by the same rule.

std::size_t unknownFieldsSize(const google::protobuf::UnknownFieldSet& fields);
void writeUnknownFields(google::protobuf::io::CodedOutputStream& output,
                        const google::protobuf::UnknownFieldSet& fields);
bool equalUnknownFields(const google::protobuf::UnknownFieldSet& a,
                        const google::protobuf::UnknownFieldSet& b);
// Consistent with equalUnknownFields; 0 when there are none.
std::int32_t hashUnknownFields(const google::protobuf::UnknownFieldSet& fields);

// The hash code of a message, in signed 32-bit arithmetic that wraps on overflow:
// h = hashStart(descriptor), one hashField(h, number, value) per known field in
// field-number order, then hashFinish(h, hash of the unknown fields).
//
// Text hashes run over UTF-16 code units (s = 31 * s + unit), so a text hashes the
// same as in other clients of the service; int64 values fold their two halves.

// 41 * 19 + the descriptor's identity hash, which stays the same for the life of the
// process (not across runs).
std::int32_t hashStart(const google::protobuf::Descriptor* descriptor);

// h * 37 + number, then * 53 + valueHash.
std::int32_t hashStep(std::int32_t h, int number, std::int32_t valueHash);

// h * 29 + unknownFieldsHash.
std::int32_t hashFinish(std::int32_t h, std::int32_t unknownFieldsHash);

// The hash step of one known field, by its type, whatever it holds: a text hashes over
// its UTF-16 code units (0 for the empty text; a byte that starts no valid UTF-8
// sequence counts as U+FFFD), an int64 as the low 32 bits of value ^ (value >> 32),
// the shift taken on the unsigned bits.
std::int32_t hashField(std::int32_t h, int number, const std::string& value);
std::int32_t hashField(std::int32_t h, int number, std::int64_t value);

// A repeated message field: the ordered-sequence hash (1, then 31 * s + the element's
// hash). An empty list adds nothing, not even its field number.
template <class M>
std::int32_t hashField(std::int32_t h, int number, const std::vector<M>& elements) {
  if (elements.empty()) return h;
  std::uint32_t listHash = 1;
  for (const M& element : elements) {
    listHash = 31u * listHash + static_cast<std::uint32_t>(element.hashCode());
  }
  return hashStep(h, number, static_cast<std::int32_t>(listHash));
}

}  // namespace com::corvanta::upload::api
