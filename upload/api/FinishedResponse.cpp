#include "upload/api/FinishedResponse.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/HashCodes.h"
#include "upload/api/UploadProto.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kSchemaIndex = 4;

}  // namespace

FinishedResponse::FinishedResponse() : FinishedResponse(getDefaultInstance()) {}

FinishedResponse::FinishedResponse(std::shared_ptr<const State> state) : state_(std::move(state)) {}

const FinishedResponse& FinishedResponse::getDefaultInstance() {
  static const FinishedResponse instance(
      std::make_shared<const State>(::com::corvanta::upload::FinishedResponse(), UnknownFields()));
  return instance;
}

FinishedResponse::Builder FinishedResponse::newBuilder() { return Builder(); }

FinishedResponse::Builder FinishedResponse::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

const google::protobuf::Descriptor* FinishedResponse::getDescriptor() {
  return UploadProto::getDescriptor()->message_type(kSchemaIndex);
}

const Parser<FinishedResponse>& FinishedResponse::parser() {
  static const Parser<FinishedResponse> instance;
  return instance;
}

const google::protobuf::UnknownFieldSet& FinishedResponse::getUnknownFields() const {
  return state_->getUnknownFields().getFieldSet();
}

int FinishedResponse::getSerializedSize() const {
  return state_->serializedSize(
      [this] { return static_cast<std::int32_t>(state_->getUnknownFields().getSerializedSize()); });
}

void FinishedResponse::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  state_->getUnknownFields().writeTo(output);
}

bool FinishedResponse::isInitialized() const { return true; }

bool FinishedResponse::operator==(const FinishedResponse& other) const {
  return state_ == other.state_ || state_->getUnknownFields() == other.state_->getUnknownFields();
}

std::int32_t FinishedResponse::hashCode() const {
  return state_->hashCode([this] {
    return HashCodes::finish(HashCodes::start(getDescriptor()),
                             state_->getUnknownFields().hashCode());
  });
}

const google::protobuf::UnknownFieldSet& FinishedResponse::Builder::getUnknownFields() const {
  return unknownFields_.getFieldSet();
}

FinishedResponse FinishedResponse::Builder::build() const { return buildPartial(); }

FinishedResponse FinishedResponse::Builder::buildPartial() const {
  return FinishedResponse(
      std::make_shared<const State>(::com::corvanta::upload::FinishedResponse(), unknownFields_));
}

FinishedResponse::Builder& FinishedResponse::Builder::mergeFrom(const FinishedResponse& other) {
  unknownFields_.mergeFrom(other.state_->getUnknownFields());
  return *this;
}

FinishedResponse::Builder& FinishedResponse::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  FieldReader::readFields(input, unknownFields_, [](std::uint32_t) { return false; });
  return *this;
}

bool FinishedResponse::Builder::isInitialized() const { return true; }

}  // namespace com::corvanta::upload::api
