#include "upload/api/UploadRequest.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/FieldWriter.h"
#include "upload/api/HashCodes.h"
#include "upload/api/UploadProto.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kFileNameNumber = 1;
constexpr int kSizeNumber = 2;
constexpr std::uint32_t kFileNameTag = 0x0A;  // field 1, length-delimited
constexpr std::uint32_t kSizeTag = 0x10;      // field 2, varint
constexpr int kSchemaIndex = 0;

}  // namespace

UploadRequest::UploadRequest() : UploadRequest(getDefaultInstance()) {}

UploadRequest::UploadRequest(std::shared_ptr<const State> state) : state_(std::move(state)) {}

const UploadRequest& UploadRequest::getDefaultInstance() {
  static const UploadRequest instance(
      std::make_shared<const State>(::com::corvanta::upload::UploadRequest(), UnknownFields()));
  return instance;
}

UploadRequest::Builder UploadRequest::newBuilder() { return Builder(); }

UploadRequest::Builder UploadRequest::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

const google::protobuf::Descriptor* UploadRequest::getDescriptor() {
  return UploadProto::getDescriptor()->message_type(kSchemaIndex);
}

const Parser<UploadRequest>& UploadRequest::parser() {
  static const Parser<UploadRequest> instance;
  return instance;
}

const std::string& UploadRequest::getFileName() const { return state_->getFields().filename(); }

std::int64_t UploadRequest::getSize() const { return state_->getFields().size(); }

const google::protobuf::UnknownFieldSet& UploadRequest::getUnknownFields() const {
  return state_->getUnknownFields().getFieldSet();
}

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

bool UploadRequest::isInitialized() const { return true; }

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

const google::protobuf::UnknownFieldSet& UploadRequest::Builder::getUnknownFields() const {
  return unknownFields_.getFieldSet();
}

UploadRequest UploadRequest::Builder::build() const { return buildPartial(); }

UploadRequest UploadRequest::Builder::buildPartial() const {
  return UploadRequest(std::make_shared<const State>(fields_, unknownFields_));
}

UploadRequest::Builder& UploadRequest::Builder::mergeFrom(const UploadRequest& other) {
  // The generated merge takes only non-default values of proto3 fields.
  fields_.MergeFrom(other.state_->getFields());
  unknownFields_.mergeFrom(other.state_->getUnknownFields());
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

bool UploadRequest::Builder::isInitialized() const { return true; }

}  // namespace com::corvanta::upload::api
