#include "upload/api/UploadRequest.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/FieldWriter.h"
#include "upload/api/HashCodes.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kFileNameNumber = 1;
constexpr int kSizeNumber = 2;
constexpr std::uint32_t kFileNameTag = 0x0A;  // field 1, length-delimited
constexpr std::uint32_t kSizeTag = 0x10;      // field 2, varint

}  // namespace

UploadRequest::UploadRequest() : UploadRequest(getDefaultInstance()) {}

UploadRequest::UploadRequest(std::shared_ptr<const State> state)
    : GeneratedMessage(std::move(state)) {}

UploadRequest::Builder UploadRequest::newBuilder() { return Builder(); }

UploadRequest::Builder UploadRequest::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

const std::string& UploadRequest::getFileName() const { return state_->getFields().filename(); }

std::int64_t UploadRequest::getSize() const { return state_->getFields().size(); }

int UploadRequest::getSerializedSize() const {
  return state_->serializedSize([this] {
    return static_cast<std::int32_t>(FieldWriter::stringSize(kFileNameNumber, getFileName()) +
                                     FieldWriter::int64Size(kSizeNumber, getSize()) +
                                     state_->getUnknownFields().getSerializedSize());
  });
}

void UploadRequest::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  FieldWriter::writeString(output, kFileNameNumber, getFileName());
  FieldWriter::writeInt64(output, kSizeNumber, getSize());
  state_->getUnknownFields().writeTo(output);
}

bool UploadRequest::operator==(const UploadRequest& other) const {
  return state_ == other.state_ ||
         (getFileName() == other.getFileName() && getSize() == other.getSize() &&
          state_->getUnknownFields() == other.state_->getUnknownFields());
}

std::int32_t UploadRequest::hashCode() const {
  return state_->hashCode([this] {
    std::int32_t h = HashCodes::start(getDescriptor());
    h = HashCodes::field(h, kFileNameNumber, HashCodes::ofText(getFileName()));
    h = HashCodes::field(h, kSizeNumber, HashCodes::ofLong(getSize()));
    return HashCodes::finish(h, state_->getUnknownFields().hashCode());
  });
}

UploadRequest::Builder& UploadRequest::Builder::setFileName(std::string value) {
  fields_.set_filename(std::move(value));
  return *this;
}

UploadRequest::Builder& UploadRequest::Builder::setSize(std::int64_t value) {
  fields_.set_size(value);
  return *this;
}

const std::string& UploadRequest::Builder::getFileName() const { return fields_.filename(); }

std::int64_t UploadRequest::Builder::getSize() const { return fields_.size(); }

UploadRequest UploadRequest::Builder::build() const { return buildPartial(); }

UploadRequest UploadRequest::Builder::buildPartial() const { return UploadRequest(buildState()); }

UploadRequest::Builder& UploadRequest::Builder::mergeFrom(const UploadRequest& other) {
  mergeState(*other.state_);
  return *this;
}

UploadRequest::Builder& UploadRequest::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  FieldReader::readFields(input, unknownFields_, [&](std::uint32_t tag) {
    switch (tag) {
      case kFileNameTag:
        fields_.set_filename(FieldReader::readString(input));
        return true;
      case kSizeTag:
        fields_.set_size(FieldReader::readInt64(input));
        return true;
      default:
        return false;
    }
  });
  return *this;
}

}  // namespace com::corvanta::upload::api
