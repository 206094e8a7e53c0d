#pragma once

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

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

  // True when a parser has attached the message it had built before the failure.
  bool hasUnfinishedMessage() const;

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

}  // namespace com::corvanta::upload::api
