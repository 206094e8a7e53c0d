#pragma once

#include <google/protobuf/io/coded_stream.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"

namespace com::corvanta::upload::api {

// One piece of a file upload as the service hands it out: the service's id of the
// piece (field 1), the url that receives the piece by HTTP PUT (field 2), and the
// byte range of the file, start (field 3) and length (field 4). Decoded as an
// element of the parts of an UploadResponse; its values are kept as received, unchecked.
//
// Thread-safety: that of every message type, stated in GeneratedMessage.h.
class Part : public GeneratedMessage<Part, ::com::corvanta::upload::Part, 2> {
 public:
  class Builder : public MessageBuilder<Builder> {
   public:
    using MessageBuilder::mergeFrom;

    // Set fields 1 to 4 (texts in UTF-8); each returns this builder.
    Builder& setId(std::string value);
    Builder& setUrl(std::string value);
    Builder& setStart(std::int64_t value);
    Builder& setLength(std::int64_t value);

    // The values collected so far.
    const std::string& getId() const;
    const std::string& getUrl() const;
    std::int64_t getStart() const;
    std::int64_t getLength() const;

    // Decodes fields from the input up to its end, its current limit or an
    // end-group tag; a later occurrence of a field replaces an earlier one. Throws
    // InvalidProtocolBufferException on malformed input, keeping the fields read in
    // full before it.
    Builder& mergeFrom(google::protobuf::io::CodedInputStream& input);
  };

  // Fields 1 and 2, UTF-8; the empty text when absent.
  const std::string& getId() const;
  const std::string& getUrl() const;

  // Fields 3 and 4; 0 when absent.
  std::int64_t getStart() const;
  std::int64_t getLength() const;

  std::tuple<const std::string&, const std::string&, std::int64_t, std::int64_t> fieldValues()
      const;
};

}  // namespace com::corvanta::upload::api
