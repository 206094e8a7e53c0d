#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <memory>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"
#include "upload/api/MessageBuilder.h"

namespace com::corvanta::upload::api {

// The answer of the service method finished: an acknowledgement with no fields of
// its own. Every field of a decoded input is kept among its unknown fields.
//
// getDefaultInstance(), getDescriptor(), parser(), getUnknownFields() and
// isInitialized() come from GeneratedMessage.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class FinishedResponse
    : public GeneratedMessage<FinishedResponse, ::com::corvanta::upload::FinishedResponse, 4> {
 public:
  class Builder;

  // The message with no unknown fields.
  FinishedResponse();
  FinishedResponse(const FinishedResponse&) = default;
  FinishedResponse& operator=(const FinishedResponse&) = default;

  // An empty builder.
  static Builder newBuilder();

  // A builder holding this message's unknown fields.
  Builder toBuilder() const;

  // The length of the encoding in bytes (0 without unknown fields); computed once.
  int getSerializedSize() const;

  // Writes the unknown fields. A failing stream records the failure itself
  // (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Equal when the unknown fields are equal.
  bool operator==(const FinishedResponse& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the unknown fields of a new FinishedResponse. Each build() yields an
  // independent message and leaves the builder usable.
  class Builder : public MessageBuilder<::com::corvanta::upload::FinishedResponse> {
   public:
    // A new message with the collected fields; never fails.
    FinishedResponse build() const;

    // The same as build().
    FinishedResponse buildPartial() const;

    // Appends the unknown fields of other; returns this builder.
    Builder& mergeFrom(const FinishedResponse& other);

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag, every one of them into the unknown fields. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);

   private:
    friend class FinishedResponse;
    Builder() = default;
  };

 private:
  friend GeneratedMessage;

  explicit FinishedResponse(std::shared_ptr<const State> state);
};

}  // namespace com::corvanta::upload::api
