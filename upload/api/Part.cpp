#include "upload/api/Part.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/FieldWriter.h"
#include "upload/api/HashCodes.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kIdNumber = 1;
constexpr int kUrlNumber = 2;
constexpr int kStartNumber = 3;
constexpr int kLengthNumber = 4;
constexpr std::uint32_t kIdTag = 0x0A;      // field 1, length-delimited
constexpr std::uint32_t kUrlTag = 0x12;     // field 2, length-delimited
constexpr std::uint32_t kStartTag = 0x18;   // field 3, varint
constexpr std::uint32_t kLengthTag = 0x20;  // field 4, varint

}  // namespace

Part::Part() : Part(getDefaultInstance()) {}

Part::Part(std::shared_ptr<const State> state) : GeneratedMessage(std::move(state)) {}

Part::Builder Part::newBuilder() { return Builder(); }

Part::Builder Part::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

const std::string& Part::getId() const { return state_->getFields().id(); }

const std::string& Part::getUrl() const { return state_->getFields().url(); }

std::int64_t Part::getStart() const { return state_->getFields().start(); }

std::int64_t Part::getLength() const { return state_->getFields().length(); }

int Part::getSerializedSize() const {
  return state_->serializedSize([this] {
    return static_cast<std::int32_t>(FieldWriter::stringSize(kIdNumber, getId()) +
                                     FieldWriter::stringSize(kUrlNumber, getUrl()) +
                                     FieldWriter::int64Size(kStartNumber, getStart()) +
                                     FieldWriter::int64Size(kLengthNumber, getLength()) +
                                     state_->getUnknownFields().getSerializedSize());
  });
}

void Part::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  FieldWriter::writeString(output, kIdNumber, getId());
  FieldWriter::writeString(output, kUrlNumber, getUrl());
  FieldWriter::writeInt64(output, kStartNumber, getStart());
  FieldWriter::writeInt64(output, kLengthNumber, getLength());
  state_->getUnknownFields().writeTo(output);
}

bool Part::operator==(const Part& other) const {
  return state_ == other.state_ ||
         (getId() == other.getId() && getUrl() == other.getUrl() &&
          getStart() == other.getStart() && getLength() == other.getLength() &&
          state_->getUnknownFields() == other.state_->getUnknownFields());
}

std::int32_t Part::hashCode() const {
  return state_->hashCode([this] {
    std::int32_t h = HashCodes::start(getDescriptor());
    h = HashCodes::field(h, kIdNumber, HashCodes::ofText(getId()));
    h = HashCodes::field(h, kUrlNumber, HashCodes::ofText(getUrl()));
    h = HashCodes::field(h, kStartNumber, HashCodes::ofLong(getStart()));
    h = HashCodes::field(h, kLengthNumber, HashCodes::ofLong(getLength()));
    return HashCodes::finish(h, state_->getUnknownFields().hashCode());
  });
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

Part Part::Builder::build() const { return buildPartial(); }

Part Part::Builder::buildPartial() const { return Part(buildState()); }

Part::Builder& Part::Builder::mergeFrom(const Part& other) {
  mergeState(*other.state_);
  return *this;
}

Part::Builder& Part::Builder::mergeFrom(google::protobuf::io::CodedInputStream& input) {
  FieldReader::readFields(input, unknownFields_, [&](std::uint32_t tag) {
    switch (tag) {
      case kIdTag:
        fields_.set_id(FieldReader::readString(input));
        return true;
      case kUrlTag:
        fields_.set_url(FieldReader::readString(input));
        return true;
      case kStartTag:
        fields_.set_start(FieldReader::readInt64(input));
        return true;
      case kLengthTag:
        fields_.set_length(FieldReader::readInt64(input));
        return true;
      default:
        return false;
    }
  });
  return *this;
}

}  // namespace com::corvanta::upload::api
