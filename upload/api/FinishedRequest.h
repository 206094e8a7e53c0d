#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <string>
#include <tuple>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"

namespace com::corvanta::upload::api {

// The argument of the service method finished: names the upload whose parts have
// all been sent by its uploadId (field 1), the id of the UploadResponse as received.
// Made with newBuilder()...build() and encoded by the service client.
//
// Thread-safety: that of every message type, stated in GeneratedMessage.h.
class FinishedRequest
    : public GeneratedMessage<FinishedRequest, ::com::corvanta::upload::FinishedRequest, 3> {
 public:
  class Builder : public MessageBuilder<Builder> {
   public:
    using MessageBuilder::mergeFrom;

    // Sets field 1 (UTF-8 text; every text, the empty one included, is accepted);
    // returns this builder.
    Builder& setUploadId(std::string value);

    // The value collected so far.
    const std::string& getUploadId() const;

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later uploadId replaces an earlier one. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);
  };

  // Field 1, UTF-8; the empty text when absent.
  const std::string& getUploadId() const;

  std::tuple<const std::string&> fieldValues() const;
};

}  // namespace com::corvanta::upload::api
