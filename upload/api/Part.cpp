/*
 * Implements Part's field accessors and its builder. Setters write into the generated fields,
 * getters on a built Part read the shared content, and mergeFrom decodes tags from a stream into
 * the builder. Decoding routes each tag through readFields, which is also given unknownFields_ for
 * the tags the switch declines.
 */
#include "upload/api/Part.h"

#include <utility>

namespace com::corvanta::upload::api {
namespace {

using Fields = ::com::corvanta::upload::Part;
// The tag constants below assume these field numbers; a change to the schema's numbering stops the
// build here instead of misreading the wire.
static_assert(Fields::kIdFieldNumber == 1 && Fields::kUrlFieldNumber == 2 &&
              Fields::kStartFieldNumber == 3 && Fields::kLengthFieldNumber == 4);

// A tag is the field number shifted left three bits, or'd with the wire type: field 3 as a varint
// is 3 << 3 | 0 = 0x18.
constexpr std::uint32_t kIdTag = 0x0A;      // field 1, length-delimited
constexpr std::uint32_t kUrlTag = 0x12;     // field 2, length-delimited
constexpr std::uint32_t kStartTag = 0x18;   // field 3, varint
constexpr std::uint32_t kLengthTag = 0x20;  // field 4, varint

}  // namespace

const std::string& Part::getId() const { return state_->fields().id(); }

const std::string& Part::getUrl() const { return state_->fields().url(); }

std::int64_t Part::getStart() const { return state_->fields().start(); }

std::int64_t Part::getLength() const { return state_->fields().length(); }

std::tuple<const std::string&, const std::string&, std::int64_t, std::int64_t> Part::fieldValues()
    const {
  return {getId(), getUrl(), getStart(), getLength()};
}

Part::Builder& Part::Builder::setId(std::string value) {
  fields_.set_id(std::move(value));
  return *this;
}

Part::Builder& Part::Builder::setUrl(std::string value) {
  fields_.set_url(std::move(value));
  return *this;
}

Part::Builder& Part::Builder::setStart(std::int64_t value) {
  fields_.set_start(value);
  return *this;
}

Part::Builder& Part::Builder::setLength(std::int64_t value) {
  fields_.set_length(value);
  return *this;
}

const std::string& Part::Builder::getId() const { return fields_.id(); }

const std::string& Part::Builder::getUrl() const { return fields_.url(); }

std::int64_t Part::Builder::getStart() const { return fields_.start(); }

std::int64_t Part::Builder::getLength() const { return fields_.length(); }

Part::Builder& Part::Builder::mergeFrom(google::protobuf::io::CodedInputStream& input) {
  readFields(input, unknownFields_, [&](std::uint32_t tag) {
    switch (tag) {
      case kIdTag:
        fields_.set_id(readString(input));
        return true;
      case kUrlTag:
        fields_.set_url(readString(input));
        return true;
      case kStartTag:
        fields_.set_start(readInt64(input));
        return true;
      case kLengthTag:
        fields_.set_length(readInt64(input));
        return true;
      // Known numbers with another wire type also land here; for example, field 3 sent
      // length-delimited arrives as 0x1A and is declined.
      default:
        return false;
    }
  });
  return *this;
}

}  // namespace com::corvanta::upload::api
