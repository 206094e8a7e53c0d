#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

#include "main.pb.h"
#include "upload/api/Coding.h"

// What the five message types of main.proto share: the schema holder UploadProto, the
// immutable content of a built message, the parser, and the bases GeneratedMessage
// and GeneratedMessage::MessageBuilder that give each type and its builder every
// operation that does not depend on its fields. A type adds its getters, its setters,
// its decoding loop and fieldValues(), the list of its known fields that size,
// encoding, equality and hash run over.

namespace com::corvanta::upload::api {

// Holder of the schema main.proto at run time. Never instantiated.
//
// The file descriptor is built by the protobuf runtime from the serialised schema
// the first time it is asked for, safely against concurrent first calls, and is
// read-only afterwards. It is never built by encoding, decoding or calling the service.
class UploadProto {
 public:
  UploadProto() = delete;

  // The file descriptor of main.proto; its message types sit at their schema
  // index: UploadRequest 0, UploadResponse 1, Part 2, FinishedRequest 3,
  // FinishedResponse 4.
  static const google::protobuf::FileDescriptor* getDescriptor() {
    // Any generated type's descriptor leads to the file; the runtime builds the
    // whole file once, under its own one-time initialisation.
    return ::com::corvanta::upload::UploadRequest::descriptor()->file();
  }
};

// The content of one built message, shared by every copy of the message value: the
// known fields in the generated type Fields, the unknown fields, and the memos of
// the encoded size and the hash code.
//
// Thread-safety: the content never changes after construction and may be read from
// any number of threads. The memos are filled on first use without a lock: each is
// one atomic value, and every thread computes the same value from the same content,
// so concurrent first uses store the same result.
template <class Fields>
class MessageState {
 public:
  MessageState(Fields fields, const google::protobuf::UnknownFieldSet& unknownFields)
      : fields_(std::move(fields)) {
    unknownFields_.MergeFrom(unknownFields);
  }

  MessageState(const MessageState&) = delete;
  MessageState& operator=(const MessageState&) = delete;

  const Fields& fields() const { return fields_; }

  // The fields that the type does not define, in the order they were read.
  const google::protobuf::UnknownFieldSet& unknownFields() const { return unknownFields_; }

  // The memoised encoded size; compute() runs on first use (possibly once per
  // thread that races there).
  template <class Compute>
  std::int32_t serializedSize(Compute compute) const {
    std::int32_t size = memoizedSize.load(std::memory_order_relaxed);
    if (size == -1) {
      size = compute();
      memoizedSize.store(size, std::memory_order_relaxed);
    }
    return size;
  }

  // The memoised hash code; a hash that comes out as 0 is computed on every call.
  template <class Compute>
  std::int32_t hashCode(Compute compute) const {
    std::int32_t hash = memoizedHashCode.load(std::memory_order_relaxed);
    if (hash == 0) {
      hash = compute();
      memoizedHashCode.store(hash, std::memory_order_relaxed);
    }
    return hash;
  }

 private:
  const Fields fields_;
  // Filled by the constructor, never changed after: the runtime's set cannot be copied.
  google::protobuf::UnknownFieldSet unknownFields_;
  // -1 until the size is first asked for.
  mutable std::atomic<std::int32_t> memoizedSize{-1};
  // 0 until the hash is first asked for.
  mutable std::atomic<std::int32_t> memoizedHashCode{0};
};

// The parser of a message type M: decodes one M from a stream with M's builder.
//
// A parser has no state; the one instance of each type (M::parser()) may be used
// from any number of threads at once, each with its own input stream.
template <class M>
class Parser {
 public:
  // Decodes an M from the input up to its end, the end of the current limit, or an
  // end-group tag; input.LastTagWas(0) tells a whole message from one that stopped
  // at an end-group tag, which the caller must refuse if it needs a whole message.
  // Throws InvalidProtocolBufferException carrying the M built from what was read
  // in full before the malformed part.
  M parsePartialFrom(google::protobuf::io::CodedInputStream& input) const {
    auto builder = M::newBuilder();
    try {
      builder.mergeFrom(input);
    } catch (InvalidProtocolBufferException& e) {
      e.setUnfinishedMessage(builder.buildPartial());
      throw;
    }
    return builder.buildPartial();
  }

  // Decodes an M from bytes, as above; more than 2 GiB of input is refused with
  // InvalidProtocolBufferException, as the stream cannot address it.
  M parsePartialFrom(std::string_view bytes) const {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
      throw InvalidProtocolBufferException::sizeLimitExceeded();
    }
    google::protobuf::io::CodedInputStream input(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    return parsePartialFrom(input);
  }
};

// The base of every message type M of main.proto: the default instance, the
// descriptor, the parser, the builders, the unknown fields, and the encoding,
// equality and hash of M's content. Fields is the generated type that stores M's
// known fields; kSchemaIndex is M's index among the message types of main.proto.
//
// M declares a class Builder derived from MessageBuilder<Builder> and, when it has
// fields, fieldValues(): a tuple of its field values in field-number order, which
// main.proto numbers 1, 2, ... for every type.
//
// Thread-safety, the same for all five message types: a message is an immutable value;
// copies are cheap and share one content (with what a type keeps beside it, such as
// the parts of an UploadResponse), which may be read from any number of threads at
// once (the size and hash memos are race-free). A builder belongs to one thread at a
// time; messages already built never see its later changes.
template <class M, class Fields, int kSchemaIndex>
class GeneratedMessage {
 public:
  using State = MessageState<Fields>;

  // The shared message with every field at its default and no unknown fields.
  static const M& getDefaultInstance() {
    static const M instance;
    return instance;
  }

  // M's message in main.proto, found by its schema index; the first call of any
  // type builds UploadProto.
  static const google::protobuf::Descriptor* getDescriptor() {
    return UploadProto::getDescriptor()->message_type(kSchemaIndex);
  }

  // One parser for the whole process: it has no state.
  static const Parser<M>& parser() {
    static const Parser<M> instance;
    return instance;
  }

  // A new M::Builder with every field at its default.
  static auto newBuilder() { return typename M::Builder(); }

  // A new M::Builder holding this message's non-default fields and its unknown fields.
  auto toBuilder() const {
    auto builder = newBuilder();
    builder.mergeFrom(self());
    return builder;
  }

  // The fields of the decoded input that M does not define, in the order read.
  const google::protobuf::UnknownFieldSet& getUnknownFields() const {
    return state_->unknownFields();
  }

  // Always true: a proto3 message has no required field.
  bool isInitialized() const { return true; }

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const {
    return state_->serializedSize([this] {
      std::size_t size = unknownFieldsSize(state_->unknownFields());
      forEachField([&size](int number, const auto& value) { size += fieldSize(number, value); });
      return static_cast<std::int32_t>(size);
    });
  }

  // Writes the non-default known fields in field order, then the unknown fields. A
  // failing stream records the failure itself (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const {
    forEachField([&output](int number, const auto& value) { writeField(output, number, value); });
    writeUnknownFields(output, state_->unknownFields());
  }

  // Equal when every known field, compared in field order, and the unknown fields
  // are equal.
  friend bool operator==(const M& a, const M& b) { return a.equals(b); }

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const {
    return state_->hashCode([this] {
      std::int32_t h = hashStart(getDescriptor());
      forEachField([&h](int number, const auto& value) { h = hashField(h, number, value); });
      return hashFinish(h, hashUnknownFields(state_->unknownFields()));
    });
  }

  // No known fields; a type with fields declares its own.
  std::tuple<> fieldValues() const { return {}; }

  // The base of M::Builder (the class B): collects the known fields in Fields and the
  // unknown fields, builds messages from them, and merges messages into them.
  template <class B>
  class MessageBuilder {
   public:
    MessageBuilder() = default;

    // The runtime's unknown-field set cannot be copied: copies merge it in.
    MessageBuilder(const MessageBuilder& other) : fields_(other.fields_) {
      unknownFields_.MergeFrom(other.unknownFields_);
    }

    MessageBuilder& operator=(const MessageBuilder& other) {
      if (this != &other) {
        fields_ = other.fields_;
        unknownFields_.Clear();
        unknownFields_.MergeFrom(other.unknownFields_);
      }
      return *this;
    }

    MessageBuilder(MessageBuilder&& other) noexcept : fields_(std::move(other.fields_)) {
      unknownFields_.Swap(&other.unknownFields_);
    }

    MessageBuilder& operator=(MessageBuilder&& other) noexcept {
      if (this != &other) {
        fields_ = std::move(other.fields_);
        unknownFields_.Clear();
        unknownFields_.Swap(&other.unknownFields_);
      }
      return *this;
    }

    ~MessageBuilder() = default;

    // The unknown fields collected so far.
    const google::protobuf::UnknownFieldSet& getUnknownFields() const { return unknownFields_; }

    // Always true: no field is required.
    bool isInitialized() const { return true; }

    // A new message with the collected fields; never fails. Each build() yields an
    // independent message and leaves the builder usable.
    M build() const { return buildPartial(); }

    // The same as build(): no field is required.
    M buildPartial() const { return fromState(buildState()); }

    // Takes the non-default known fields of other (an empty text or 0 never
    // overwrites: the generated merge has proto3 semantics) and appends its unknown
    // fields after the builder's own; returns this builder.
    B& mergeFrom(const M& other) {
      fields_.MergeFrom(other.state_->fields());
      unknownFields_.MergeFrom(other.state_->unknownFields());
      return static_cast<B&>(*this);
    }

    // Decodes fields from the input up to its end, its current limit or an end-group
    // tag, every one of them into the unknown fields; a type with fields declares its
    // own. Throws InvalidProtocolBufferException on malformed input, keeping the
    // fields read in full before it.
    B& mergeFrom(google::protobuf::io::CodedInputStream& input) {
      readFields(input, unknownFields_, [](std::uint32_t) { return false; });
      return static_cast<B&>(*this);
    }

   protected:
    // Holds copies, so later changes of the builder never reach a built message.
    std::shared_ptr<const State> buildState() const {
      return std::make_shared<const State>(fields_, unknownFields_);
    }

    Fields fields_;
    google::protobuf::UnknownFieldSet unknownFields_;
  };

 protected:
  GeneratedMessage() : state_(defaultState()) {}

  // A message of type M over state, for the builders.
  static M fromState(std::shared_ptr<const State> state) {
    M message;
    message.state_ = std::move(state);
    return message;
  }

  // Never null; shared by copies.
  std::shared_ptr<const State> state_;

 private:
  const M& self() const { return static_cast<const M&>(*this); }

  static const std::shared_ptr<const State>& defaultState() {
    static const auto state =
        std::make_shared<const State>(Fields(), google::protobuf::UnknownFieldSet());
    return state;
  }

  // Runs step(number, value) for each known field of M in field-number order.
  template <class Step>
  void forEachField(Step step) const {
    std::apply(
        [&](const auto&... values) {
          [[maybe_unused]] int number = 0;
          (step(++number, values), ...);
        },
        self().fieldValues());
  }

  bool equals(const M& other) const {
    // Copies share their content, and what a type keeps beside it (the parts of an
    // UploadResponse) is made together with it: one content, one value.
    if (state_ == other.state_) return true;
    return self().fieldValues() == other.fieldValues() &&
           equalUnknownFields(state_->unknownFields(), other.state_->unknownFields());
  }
};

}  // namespace com::corvanta::upload::api
