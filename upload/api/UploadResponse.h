#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"
#include "upload/api/MessageBuilder.h"
#include "upload/api/Part.h"

namespace com::corvanta::upload::api {

// The answer of the service method upload: the id of the upload the service opened
// (field 1) and the parts of the file to send (field 2, repeated Part), in the order
// of the wire.
//
// The list of parts is shared, never copied where sharing is safe: a built message
// holds its list read-only, the builder that built it may hold the same list and
// copies it before its next change, and a builder into which a message with parts
// is merged while it has none takes that message's list as it is.
//
// getDefaultInstance(), getDescriptor(), parser(), getUnknownFields() and
// isInitialized() come from GeneratedMessage.
//
// Thread-safety: a message and its list are immutable; copies are cheap and share
// one content, which may be read from any number of threads at once (the size and
// hash memos are race-free). A Builder belongs to one thread at a time; messages
// already built never see its later changes.
class UploadResponse
    : public GeneratedMessage<UploadResponse, ::com::corvanta::upload::UploadResponse, 1> {
 public:
  class Builder;

  // The message with the empty id, no parts and no unknown fields.
  UploadResponse();
  UploadResponse(const UploadResponse&) = default;
  UploadResponse& operator=(const UploadResponse&) = default;

  // A builder holding the default values.
  static Builder newBuilder();

  // A builder holding this message's non-default fields (sharing its list of parts)
  // and its unknown fields.
  Builder toBuilder() const;

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getId() const;

  // Field 2: the parts in the order of the wire; the list itself, not a copy, valid
  // as long as this message or a copy of it lives.
  const std::vector<Part>& getPartsList() const;

  // The number of parts.
  int getPartsCount() const;

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const;

  // Writes id unless it is empty, one record per part in list order, then the
  // unknown fields. A failing stream records the failure itself
  // (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Equal when id, the parts position by position and the unknown fields are equal,
  // whichever list objects hold the parts.
  bool operator==(const UploadResponse& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the fields of a new UploadResponse. Each build() yields an independent
  // message and leaves the builder usable.
  class Builder : public MessageBuilder<::com::corvanta::upload::UploadResponse> {
   public:
    Builder(const Builder& other);
    Builder& operator=(const Builder& other);
    Builder(Builder&& other) noexcept;
    Builder& operator=(Builder&& other) noexcept;
    ~Builder() = default;

    // Sets field 1 (UTF-8 text); returns this builder.
    Builder& setId(std::string value);

    // Appends a part at the end of the list; returns this builder.
    Builder& addParts(Part value);

    // The value of field 1 collected so far.
    const std::string& getId() const;

    // The parts collected so far; valid until the builder next changes.
    const std::vector<Part>& getPartsList() const;

    // The number of parts collected so far.
    int getPartsCount() const;

    // A new message with the collected fields; never fails. The message takes the
    // builder's list without copying it; the builder copies it before its next change.
    UploadResponse build();

    // The same as build(): no field is required.
    UploadResponse buildPartial();

    // Takes the id of other unless it is empty, appends other's parts after the
    // builder's own (taking other's list itself when the builder has none) and
    // appends other's unknown fields; returns this builder.
    Builder& mergeFrom(const UploadResponse& other);

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later id replaces an earlier one, each part record appends a
    // part. Throws InvalidProtocolBufferException on malformed input, keeping the id
    // and the parts read in full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);

   private:
    friend class UploadResponse;
    Builder();

    // Gives the builder a list of its own before a change: copies a shared list once.
    std::vector<Part>& ensurePartsIsMutable();

    // fields_ holds id only; the parts live in parts_.
    // Never null. Shared (the empty list, a built message's list, a merged
    // message's list) unless ownParts_ points to it.
    std::shared_ptr<const std::vector<Part>> parts_;
    // Null while parts_ is shared; otherwise the same list, which only this builder
    // holds and may change.
    std::shared_ptr<std::vector<Part>> ownParts_;
  };

 private:
  friend GeneratedMessage;

  // A message without parts.
  explicit UploadResponse(std::shared_ptr<const State> state);
  UploadResponse(std::shared_ptr<const State> state,
                 std::shared_ptr<const std::vector<Part>> parts);

  // state_ holds id, the unknown fields and the memos; parts_ sits beside it.
  // Never null; never changes while any message holds it.
  std::shared_ptr<const std::vector<Part>> parts_;
};

}  // namespace com::corvanta::upload::api
