#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"

namespace com::corvanta::upload::api {

// The argument of the service method upload: the base name (fileName, field 1) and
// the size in bytes (size, field 2) of one file that is about to be sent. Made with
// newBuilder()...build() and encoded by the service client with getSerializedSize()
// and writeTo().
//
// Thread-safety: that of every message type, stated in GeneratedMessage.h.
class UploadRequest
    : public GeneratedMessage<UploadRequest, ::com::corvanta::upload::UploadRequest, 0> {
 public:
  class Builder : public MessageBuilder<Builder> {
   public:
    using MessageBuilder::mergeFrom;

    // Sets field 1 (UTF-8 text; every text is accepted); returns this builder.
    Builder& setFileName(std::string value);

    // Sets field 2; returns this builder.
    Builder& setSize(std::int64_t value);

    // The values collected so far.
    const std::string& getFileName() const;
    std::int64_t getSize() const;

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later occurrence of a field replaces an earlier one. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);
  };

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getFileName() const;

  // Field 2; 0 when absent.
  std::int64_t getSize() const;

  std::tuple<const std::string&, std::int64_t> fieldValues() const;
};

}  // namespace com::corvanta::upload::api
