#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <cstdint>
#include <memory>

#include "main.pb.h"
#include "upload/api/MessageState.h"
#include "upload/api/Parser.h"
#include "upload/api/UnknownFields.h"

namespace com::corvanta::upload::api {

// The answer of the service method finished: an acknowledgement with no fields of
// its own. Every field of a decoded input is kept among its unknown fields.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class FinishedResponse {
 public:
  class Builder;

  // The message with no unknown fields.
  FinishedResponse();
  FinishedResponse(const FinishedResponse&) = default;
  FinishedResponse& operator=(const FinishedResponse&) = default;

  // The shared message with no unknown fields.
  static const FinishedResponse& getDefaultInstance();

  // An empty builder.
  static Builder newBuilder();

  // A builder holding this message's unknown fields.
  Builder toBuilder() const;

  // The descriptor of FinishedResponse in main.proto.
  static const google::protobuf::Descriptor* getDescriptor();

  // The stateless parser of this type.
  static const Parser<FinishedResponse>& parser();

  // The fields of the input, none of which this type defines.
  const google::protobuf::UnknownFieldSet& getUnknownFields() const;

  // The length of the encoding in bytes (0 without unknown fields); computed once.
  int getSerializedSize() const;

  // Writes the unknown fields. A failing stream records the failure itself
  // (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Always true: a proto3 message has no required field.
  bool isInitialized() const;

  // Equal when the unknown fields are equal.
  bool operator==(const FinishedResponse& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the unknown fields of a new FinishedResponse. Each build() yields an
  // independent message and leaves the builder usable.
  class Builder {
   public:
    // The unknown fields collected so far.
    const google::protobuf::UnknownFieldSet& getUnknownFields() const;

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

    // Always true.
    bool isInitialized() const;

   private:
    friend class FinishedResponse;
    Builder() = default;

    UnknownFields unknownFields_;
  };

 private:
  using State = MessageState<::com::corvanta::upload::FinishedResponse>;

  explicit FinishedResponse(std::shared_ptr<const State> state);

  // Never null; shared by copies.
  std::shared_ptr<const State> state_;
};

}  // namespace com::corvanta::upload::api
