#include "upload/api/UploadResponse.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/FieldWriter.h"
#include "upload/api/HashCodes.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kIdNumber = 1;
constexpr int kPartsNumber = 2;
constexpr std::uint32_t kIdTag = 0x0A;     // field 1, length-delimited
constexpr std::uint32_t kPartsTag = 0x12;  // field 2, length-delimited embedded Part

// The one empty list that stands wherever a list has never held a part.
const std::shared_ptr<const std::vector<Part>>& emptyParts() {
  static const auto empty = std::make_shared<const std::vector<Part>>();
  return empty;
}

}  // namespace

UploadResponse::UploadResponse() : UploadResponse(getDefaultInstance()) {}

UploadResponse::UploadResponse(std::shared_ptr<const State> state)
    : UploadResponse(std::move(state), emptyParts()) {}

UploadResponse::UploadResponse(std::shared_ptr<const State> state,
                               std::shared_ptr<const std::vector<Part>> parts)
    : GeneratedMessage(std::move(state)), parts_(std::move(parts)) {}

UploadResponse::Builder UploadResponse::newBuilder() { return Builder(); }

UploadResponse::Builder UploadResponse::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

const std::string& UploadResponse::getId() const { return state_->getFields().id(); }

const std::vector<Part>& UploadResponse::getPartsList() const { return *parts_; }

int UploadResponse::getPartsCount() const { return static_cast<int>(parts_->size()); }

int UploadResponse::getSerializedSize() const {
  return state_->serializedSize([this] {
    std::size_t size = FieldWriter::stringSize(kIdNumber, getId());
    for (const Part& part : *parts_) size += FieldWriter::messageSize(kPartsNumber, part);
    return static_cast<std::int32_t>(size + state_->getUnknownFields().getSerializedSize());
  });
}

void UploadResponse::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  FieldWriter::writeString(output, kIdNumber, getId());
  for (const Part& part : *parts_) FieldWriter::writeMessage(output, kPartsNumber, part);
  state_->getUnknownFields().writeTo(output);
}

bool UploadResponse::operator==(const UploadResponse& other) const {
  if (state_ == other.state_ && parts_ == other.parts_) return true;
  return getId() == other.getId() && *parts_ == *other.parts_ &&
         state_->getUnknownFields() == other.state_->getUnknownFields();
}

std::int32_t UploadResponse::hashCode() const {
  return state_->hashCode([this] {
    std::int32_t h = HashCodes::start(getDescriptor());
    h = HashCodes::field(h, kIdNumber, HashCodes::ofText(getId()));
    // An empty list adds nothing, not even its field number.
    if (!parts_->empty()) {
      std::uint32_t listHash = 1;
      for (const Part& part : *parts_) {
        listHash = 31u * listHash + static_cast<std::uint32_t>(part.hashCode());
      }
      h = HashCodes::field(h, kPartsNumber, static_cast<std::int32_t>(listHash));
    }
    return HashCodes::finish(h, state_->getUnknownFields().hashCode());
  });
}

UploadResponse::Builder::Builder() : parts_(emptyParts()) {}

UploadResponse::Builder::Builder(const Builder& other)
    : MessageBuilder(other), parts_(other.parts_) {
  // A list that the other builder may still change must not be shared with it.
  if (other.ownParts_) {
    ownParts_ = std::make_shared<std::vector<Part>>(*other.ownParts_);
    parts_ = ownParts_;
  }
}

UploadResponse::Builder& UploadResponse::Builder::operator=(const Builder& other) {
  if (this != &other) *this = Builder(other);
  return *this;
}

UploadResponse::Builder::Builder(Builder&& other) noexcept
    : MessageBuilder(std::move(other)),
      parts_(std::exchange(other.parts_, emptyParts())),
      ownParts_(std::move(other.ownParts_)) {}

UploadResponse::Builder& UploadResponse::Builder::operator=(Builder&& other) noexcept {
  if (this != &other) {
    MessageBuilder::operator=(std::move(other));
    parts_ = std::exchange(other.parts_, emptyParts());
    ownParts_ = std::move(other.ownParts_);
  }
  return *this;
}

UploadResponse::Builder& UploadResponse::Builder::setId(std::string value) {
  fields_.set_id(std::move(value));
  return *this;
}

UploadResponse::Builder& UploadResponse::Builder::addParts(Part value) {
  ensurePartsIsMutable().push_back(std::move(value));
  return *this;
}

const std::string& UploadResponse::Builder::getId() const { return fields_.id(); }

const std::vector<Part>& UploadResponse::Builder::getPartsList() const { return *parts_; }

int UploadResponse::Builder::getPartsCount() const { return static_cast<int>(parts_->size()); }

UploadResponse UploadResponse::Builder::build() { return buildPartial(); }

UploadResponse UploadResponse::Builder::buildPartial() {
  // From here on the list is the message's too: the builder copies it before changing.
  ownParts_.reset();
  return UploadResponse(buildState(), parts_);
}

UploadResponse::Builder& UploadResponse::Builder::mergeFrom(const UploadResponse& other) {
  mergeState(*other.state_);  // id unless empty, and the unknown fields
  if (!other.parts_->empty()) {
    if (parts_->empty()) {
      parts_ = other.parts_;
      ownParts_.reset();
    } else {
      std::vector<Part>& parts = ensurePartsIsMutable();
      parts.insert(parts.end(), other.parts_->begin(), other.parts_->end());
    }
  }
  return *this;
}

UploadResponse::Builder& UploadResponse::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  FieldReader::readFields(input, unknownFields_, [&](std::uint32_t tag) {
    switch (tag) {
      case kIdTag:
        fields_.set_id(FieldReader::readString(input));
        return true;
      case kPartsTag: {
        // Read in full before the list changes, so a failing part leaves it out.
        Part part = FieldReader::readMessage(input, Part::parser());
        ensurePartsIsMutable().push_back(std::move(part));
        return true;
      }
      default:
        return false;
    }
  });
  return *this;
}

std::vector<Part>& UploadResponse::Builder::ensurePartsIsMutable() {
  if (!ownParts_) {
    ownParts_ = std::make_shared<std::vector<Part>>(*parts_);
    parts_ = ownParts_;
  }
  return *ownParts_;
}

}  // namespace com::corvanta::upload::api
