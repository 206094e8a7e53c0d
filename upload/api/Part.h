#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <memory>
#include <string>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"
#include "upload/api/MessageBuilder.h"

namespace com::corvanta::upload::api {

// One piece of a file upload as the service hands it out: the service's id of the
// piece (field 1), the url that receives the piece by HTTP PUT (field 2), and the
// byte range of the file, start (field 3) and length (field 4). Decoded as an
// element of UploadResponse.parts; its values are kept as received, unchecked.
//
// getDefaultInstance(), getDescriptor(), parser(), getUnknownFields() and
// isInitialized() come from GeneratedMessage.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class Part : public GeneratedMessage<Part, ::com::corvanta::upload::Part, 2> {
 public:
  class Builder;

  // The message with empty id and url, start and length 0, no unknown fields.
  Part();
  Part(const Part&) = default;
  Part& operator=(const Part&) = default;

  // A builder holding the default values.
  static Builder newBuilder();

  // A builder holding this message's non-default fields and its unknown fields.
  Builder toBuilder() const;

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getId() const;

  // Field 2, UTF-8; the empty text when absent.
  const std::string& getUrl() const;

  // Field 3; 0 when absent.
  std::int64_t getStart() const;

  // Field 4; 0 when absent.
  std::int64_t getLength() const;

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const;

  // Writes the non-default known fields in field order, then the unknown fields. A
  // failing stream records the failure itself (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Equal when id, url, start, length and the unknown fields are equal.
  bool operator==(const Part& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the fields of a new Part. Each build() yields an independent message
  // and leaves the builder usable.
  class Builder : public MessageBuilder<::com::corvanta::upload::Part> {
   public:
    // Sets field 1 (UTF-8 text); returns this builder.
    Builder& setId(std::string value);

    // Sets field 2 (UTF-8 text); returns this builder.
    Builder& setUrl(std::string value);

    // Sets field 3; returns this builder.
    Builder& setStart(std::int64_t value);

    // Sets field 4; returns this builder.
    Builder& setLength(std::int64_t value);

    // The values collected so far.
    const std::string& getId() const;
    const std::string& getUrl() const;
    std::int64_t getStart() const;
    std::int64_t getLength() const;

    // A new message with the collected fields; never fails.
    Part build() const;

    // The same as build(): no field is required.
    Part buildPartial() const;

    // Takes the non-default fields of other (an empty text or 0 never overwrites)
    // and appends its unknown fields; returns this builder.
    Builder& mergeFrom(const Part& other);

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later occurrence of a field replaces an earlier one. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);

   private:
    friend class Part;
    Builder() = default;
  };

 private:
  friend GeneratedMessage;

  explicit Part(std::shared_ptr<const State> state);
};

}  // namespace com::corvanta::upload::api
