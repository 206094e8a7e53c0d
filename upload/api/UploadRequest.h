#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <memory>
#include <string>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"
#include "upload/api/MessageBuilder.h"

namespace com::corvanta::upload::api {

// The argument of the service method upload: the base name (fileName, field 1) and
// the size in bytes (size, field 2) of one file that is about to be sent. Made with
// newBuilder()...build() and encoded by the service client with getSerializedSize()
// and writeTo().
//
// getDefaultInstance(), getDescriptor(), parser(), getUnknownFields() and
// isInitialized() come from GeneratedMessage.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class UploadRequest
    : public GeneratedMessage<UploadRequest, ::com::corvanta::upload::UploadRequest, 0> {
 public:
  class Builder;

  // The message with the empty fileName, size 0 and no unknown fields.
  UploadRequest();
  UploadRequest(const UploadRequest&) = default;
  UploadRequest& operator=(const UploadRequest&) = default;

  // A builder holding the default values.
  static Builder newBuilder();

  // A builder holding this message's non-default fields and its unknown fields.
  Builder toBuilder() const;

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getFileName() const;

  // Field 2; 0 when absent.
  std::int64_t getSize() const;

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const;

  // Writes the non-default known fields in field order, then the unknown fields. A
  // failing stream records the failure itself (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Equal when fileName, size and the unknown fields are equal.
  bool operator==(const UploadRequest& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the fields of a new UploadRequest. Each build() yields an independent
  // message and leaves the builder usable.
  class Builder : public MessageBuilder<::com::corvanta::upload::UploadRequest> {
   public:
    // Sets field 1 (UTF-8 text; every text is accepted); returns this builder.
    Builder& setFileName(std::string value);

    // Sets field 2; returns this builder.
    Builder& setSize(std::int64_t value);

    // The value of field 1 collected so far.
    const std::string& getFileName() const;

    // The value of field 2 collected so far.
    std::int64_t getSize() const;

    // A new message with the collected fields; never fails.
    UploadRequest build() const;

    // The same as build(): no field is required.
    UploadRequest buildPartial() const;

    // Takes the non-default fields of other (an empty text or 0 never overwrites)
    // and appends its unknown fields; returns this builder.
    Builder& mergeFrom(const UploadRequest& other);

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later occurrence of a field replaces an earlier one. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);

   private:
    friend class UploadRequest;
    Builder() = default;
  };

 private:
  friend GeneratedMessage;

  explicit UploadRequest(std::shared_ptr<const State> state);
};

}  // namespace com::corvanta::upload::api
