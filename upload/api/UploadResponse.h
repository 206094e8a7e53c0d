#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"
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
// Thread-safety: that of every message type, stated in GeneratedMessage.h.
class UploadResponse
    : public GeneratedMessage<UploadResponse, ::com::corvanta::upload::UploadResponse, 1> {
 public:
  // Collects id in the base's fields and the parts in a list of its own.
  class Builder : public MessageBuilder<Builder> {
   public:
    Builder();
    Builder(const Builder& other);
    Builder& operator=(const Builder& other);
    Builder(Builder&& other) noexcept;
    Builder& operator=(Builder&& other) noexcept;
    ~Builder() = default;

    // Sets field 1 (UTF-8 text); returns this builder.
    Builder& setId(std::string value);

    // Appends a part at the end of the list; returns this builder.
    Builder& addParts(Part value);

    // The values collected so far; the list is valid until the builder next changes.
    const std::string& getId() const;
    const std::vector<Part>& getPartsList() const;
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
    // Gives the builder a list of its own before a change: copies a shared list once.
    std::vector<Part>& ensurePartsIsMutable();

    // Never null. Shared (the empty list, a built message's list, a merged
    // message's list) unless ownParts_ points to it.
    std::shared_ptr<const std::vector<Part>> parts_;
    // Null while parts_ is shared; otherwise the same list, which only this builder
    // holds and may change.
    std::shared_ptr<std::vector<Part>> ownParts_;
  };

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getId() const;

  // Field 2: the parts in the order of the wire; the list itself, not a copy, valid
  // as long as this message or a copy of it lives.
  const std::vector<Part>& getPartsList() const;

  int getPartsCount() const;

  std::tuple<const std::string&, const std::vector<Part>&> fieldValues() const;

 private:
  // Never null; never changes while any message holds it. Made together with the
  // content: id, the unknown fields and the memos live there, the parts beside it.
  std::shared_ptr<const std::vector<Part>> parts_ = emptyParts();

  // The one empty list that stands wherever a list has never held a part.
  static const std::shared_ptr<const std::vector<Part>>& emptyParts();
};

}  // namespace com::corvanta::upload::api
