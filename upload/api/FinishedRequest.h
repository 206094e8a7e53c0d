#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <memory>
#include <string>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"
#include "upload/api/MessageBuilder.h"

namespace com::corvanta::upload::api {

// The argument of the service method finished: names the upload whose parts have
// all been sent by its uploadId (field 1), the id of the UploadResponse as received.
// Made with newBuilder()...build() and encoded by the service client.
//
// getDefaultInstance(), getDescriptor(), parser(), getUnknownFields() and
// isInitialized() come from GeneratedMessage.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class FinishedRequest
    : public GeneratedMessage<FinishedRequest, ::com::corvanta::upload::FinishedRequest, 3> {
 public:
  class Builder;

  // The message with the empty uploadId and no unknown fields.
  FinishedRequest();
  FinishedRequest(const FinishedRequest&) = default;
  FinishedRequest& operator=(const FinishedRequest&) = default;

  // A builder holding the default values.
  static Builder newBuilder();

  // A builder holding this message's non-default fields and its unknown fields.
  Builder toBuilder() const;

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getUploadId() const;

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const;

  // Writes uploadId unless it is empty, then the unknown fields. A failing stream
  // records the failure itself (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Equal when uploadId and the unknown fields are equal.
  bool operator==(const FinishedRequest& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the fields of a new FinishedRequest. Each build() yields an
  // independent message and leaves the builder usable.
  class Builder : public MessageBuilder<::com::corvanta::upload::FinishedRequest> {
   public:
    // Sets field 1 (UTF-8 text; every text, the empty one included, is accepted);
    // returns this builder.
    Builder& setUploadId(std::string value);

    // The value of field 1 collected so far.
    const std::string& getUploadId() const;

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

   private:
    friend class FinishedRequest;
    Builder() = default;
  };

 private:
  friend GeneratedMessage;

  explicit FinishedRequest(std::shared_ptr<const State> state);
};

}  // namespace com::corvanta::upload::api
