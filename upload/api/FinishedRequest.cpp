#include "upload/api/FinishedRequest.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/FieldWriter.h"
#include "upload/api/HashCodes.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kUploadIdNumber = 1;
constexpr std::uint32_t kUploadIdTag = 0x0A;  // field 1, length-delimited

}  // namespace

FinishedRequest::FinishedRequest() : FinishedRequest(getDefaultInstance()) {}

FinishedRequest::FinishedRequest(std::shared_ptr<const State> state)
    : GeneratedMessage(std::move(state)) {}

FinishedRequest::Builder FinishedRequest::newBuilder() { return Builder(); }

FinishedRequest::Builder FinishedRequest::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

const std::string& FinishedRequest::getUploadId() const { return state_->getFields().uploadid(); }

int FinishedRequest::getSerializedSize() const {
  return state_->serializedSize([this] {
    return static_cast<std::int32_t>(FieldWriter::stringSize(kUploadIdNumber, getUploadId()) +
                                     state_->getUnknownFields().getSerializedSize());
  });
}

void FinishedRequest::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  FieldWriter::writeString(output, kUploadIdNumber, getUploadId());
  state_->getUnknownFields().writeTo(output);
}

bool FinishedRequest::operator==(const FinishedRequest& other) const {
  return state_ == other.state_ || (getUploadId() == other.getUploadId() &&
                                    state_->getUnknownFields() == other.state_->getUnknownFields());
}

std::int32_t FinishedRequest::hashCode() const {
  return state_->hashCode([this] {
    std::int32_t h = HashCodes::start(getDescriptor());
    h = HashCodes::field(h, kUploadIdNumber, HashCodes::ofText(getUploadId()));
    return HashCodes::finish(h, state_->getUnknownFields().hashCode());
  });
}

FinishedRequest::Builder& FinishedRequest::Builder::setUploadId(std::string value) {
  fields_.set_uploadid(std::move(value));
  return *this;
}

const std::string& FinishedRequest::Builder::getUploadId() const { return fields_.uploadid(); }

FinishedRequest FinishedRequest::Builder::build() const { return buildPartial(); }

FinishedRequest FinishedRequest::Builder::buildPartial() const {
  return FinishedRequest(buildState());
}

FinishedRequest::Builder& FinishedRequest::Builder::mergeFrom(const FinishedRequest& other) {
  mergeState(*other.state_);
  return *this;
}

FinishedRequest::Builder& FinishedRequest::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  FieldReader::readFields(input, unknownFields_, [&](std::uint32_t tag) {
    if (tag != kUploadIdTag) return false;
    fields_.set_uploadid(FieldReader::readString(input));
    return true;
  });
  return *this;
}

}  // namespace com::corvanta::upload::api
