#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <cstdint>
#include <memory>
#include <string>

#include "main.pb.h"
#include "upload/api/MessageState.h"
#include "upload/api/Parser.h"
#include "upload/api/UnknownFields.h"

namespace com::corvanta::upload::api {

// The argument of the service method finished: names the upload whose parts have
// all been sent by its uploadId (field 1), the id of the UploadResponse as received.
// Made with newBuilder()...build() and encoded by the service client.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class FinishedRequest {
 public:
  class Builder;

  // The message with the empty uploadId and no unknown fields.
  FinishedRequest();
  FinishedRequest(const FinishedRequest&) = default;
  FinishedRequest& operator=(const FinishedRequest&) = default;

  // The shared message with every field at its default.
  static const FinishedRequest& getDefaultInstance();

  // A builder holding the default values.
  static Builder newBuilder();

  // A builder holding this message's non-default fields and its unknown fields.
  Builder toBuilder() const;

  // The descriptor of FinishedRequest in main.proto.
  static const google::protobuf::Descriptor* getDescriptor();

  // The stateless parser of this type.
  static const Parser<FinishedRequest>& parser();

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getUploadId() const;

  // The fields of the input that this type does not define.
  const google::protobuf::UnknownFieldSet& getUnknownFields() const;

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const;

  // Writes uploadId unless it is empty, then the unknown fields. A failing stream
  // records the failure itself (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Always true: a proto3 message has no required field.
  bool isInitialized() const;

  // Equal when uploadId and the unknown fields are equal.
  bool operator==(const FinishedRequest& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the fields of a new FinishedRequest. Each build() yields an
  // independent message and leaves the builder usable.
  class Builder {
   public:
    // Sets field 1 (UTF-8 text; every text, the empty one included, is accepted);
    // returns this builder.
    Builder& setUploadId(std::string value);

    // The value of field 1 collected so far.
    const std::string& getUploadId() const;

    // The unknown fields collected so far.
    const google::protobuf::UnknownFieldSet& getUnknownFields() const;

    // A new message with the collected fields; never fails.
    FinishedRequest build() const;

    // The same as build(): no field is required.
    FinishedRequest buildPartial() const;

    // Takes uploadId of other unless it is empty and appends its unknown fields;
    // returns this builder.
    Builder& mergeFrom(const FinishedRequest& other);

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later uploadId replaces an earlier one. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);

    // Always true.
    bool isInitialized() const;

   private:
    friend class FinishedRequest;
    Builder() = default;

    ::com::corvanta::upload::FinishedRequest fields_;
    UnknownFields unknownFields_;
  };

 private:
  using State = MessageState<::com::corvanta::upload::FinishedRequest>;

  explicit FinishedRequest(std::shared_ptr<const State> state);

  // Never null; shared by copies.
  std::shared_ptr<const State> state_;
};

}  // namespace com::corvanta::upload::api
