/*
 * Builds the decoding errors that parsers throw. A constructor takes the description as the what()
 * text, and a factory for each kind of malformed input returns a fresh exception with its fixed
 * text. A test reports whether a parser has attached its partly built message. Factories return by
 * value, so the caller throws the copy and may attach a message first.
 */
#include "upload/api/InvalidProtocolBufferException.h"

namespace com::corvanta::upload::api {

InvalidProtocolBufferException::InvalidProtocolBufferException(const std::string& description)
    : std::runtime_error(description) {}

// Each factory makes a new object with no unfinished message, so hasUnfinishedMessage() stays
// false until setUnfinishedMessage() runs.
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

// Parser also throws this for byte input longer than the largest int, before any stream is made.
InvalidProtocolBufferException InvalidProtocolBufferException::sizeLimitExceeded() {
  return InvalidProtocolBufferException(
      "Protocol message was too large.  May be malicious.  Use "
      "CodedInputStream::SetTotalBytesLimit() to increase the size limit.");
}

InvalidProtocolBufferException InvalidProtocolBufferException::invalidUtf8() {
  return InvalidProtocolBufferException("Protocol message had invalid UTF-8.");
}

// False for every factory result and for the description-only constructor; true once
// setUnfinishedMessage has stored a value, even a message with no fields.
bool InvalidProtocolBufferException::hasUnfinishedMessage() const {
  return unfinishedMessage_ != nullptr;
}

}  // namespace com::corvanta::upload::api
