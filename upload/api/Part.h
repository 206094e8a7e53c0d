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

// One piece of a file upload as the service hands it out: the service's id of the
// piece (field 1), the url that receives the piece by HTTP PUT (field 2), and the
// byte range of the file, start (field 3) and length (field 4). Decoded as an
// element of UploadResponse.parts; its values are kept as received, unchecked.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once (the size and hash
// memos are race-free). A Builder belongs to one thread at a time; messages already
// built never see its later changes.
class Part {
 public:
  class Builder;

  // The message with empty id and url, start and length 0, no unknown fields.
  Part();
  Part(const Part&) = default;
  Part& operator=(const Part&) = default;

  // The shared message with every field at its default.
  static const Part& getDefaultInstance();

  // A builder holding the default values.
  static Builder newBuilder();

  // A builder holding this message's non-default fields and its unknown fields.
  Builder toBuilder() const;

  // The descriptor of Part in main.proto.
  static const google::protobuf::Descriptor* getDescriptor();

  // The stateless parser of this type.
  static const Parser<Part>& parser();

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getId() const;

  // Field 2, UTF-8; the empty text when absent.
  const std::string& getUrl() const;

  // Field 3; 0 when absent.
  std::int64_t getStart() const;

  // Field 4; 0 when absent.
  std::int64_t getLength() const;

  // The fields of the input that this type does not define.
  const google::protobuf::UnknownFieldSet& getUnknownFields() const;

  // The length of the encoding in bytes; computed once per message.
  int getSerializedSize() const;

  // Writes the non-default known fields in field order, then the unknown fields. A
  // failing stream records the failure itself (CodedOutputStream::HadError()).
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Always true: a proto3 message has no required field.
  bool isInitialized() const;

  // Equal when id, url, start, length and the unknown fields are equal.
  bool operator==(const Part& other) const;

  // A hash consistent with ==, stable within one process; computed once per message.
  std::int32_t hashCode() const;

  // Collects the fields of a new Part. Each build() yields an independent message
  // and leaves the builder usable.
  class Builder {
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

    // The unknown fields collected so far.
    const google::protobuf::UnknownFieldSet& getUnknownFields() const;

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

    // Always true.
    bool isInitialized() const;

   private:
    friend class Part;
    Builder() = default;

    ::com::corvanta::upload::Part fields_;
    UnknownFields unknownFields_;
  };

 private:
  using State = MessageState<::com::corvanta::upload::Part>;

  explicit Part(std::shared_ptr<const State> state);

  // Never null; shared by copies.
  std::shared_ptr<const State> state_;
};

}  // namespace com::corvanta::upload::api
