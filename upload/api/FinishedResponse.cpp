/*
 * Implements a message with no known fields: its size, encoding, equality and hash run over the
 * unknown fields alone, and its builder decodes every tag into them.
 */
#include "upload/api/FinishedResponse.h"

#include <utility>

#include "upload/api/FieldReader.h"
#include "upload/api/HashCodes.h"

namespace com::corvanta::upload::api {

FinishedResponse::FinishedResponse() : FinishedResponse(getDefaultInstance()) {}

FinishedResponse::FinishedResponse(std::shared_ptr<const State> state)
    : GeneratedMessage(std::move(state)) {}

FinishedResponse::Builder FinishedResponse::newBuilder() { return Builder(); }

FinishedResponse::Builder FinishedResponse::toBuilder() const {
  Builder builder;
  builder.mergeFrom(*this);
  return builder;
}

int FinishedResponse::getSerializedSize() const {
  // Memoised in the shared content; with no unknown fields the size is 0.
  return state_->serializedSize(
      [this] { return static_cast<std::int32_t>(state_->getUnknownFields().getSerializedSize()); });
}

void FinishedResponse::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  state_->getUnknownFields().writeTo(output);
}

bool FinishedResponse::operator==(const FinishedResponse& other) const {
  // Copies share one content, so the pointer test settles them without comparing the sets.
  return state_ == other.state_ || state_->getUnknownFields() == other.state_->getUnknownFields();
}

std::int32_t FinishedResponse::hashCode() const {
  // Start with no field steps, then finish with the unknown fields' hash; a result of 0 is
  // recomputed on every call.
  return state_->hashCode([this] {
    return HashCodes::finish(HashCodes::start(getDescriptor()),
                             state_->getUnknownFields().hashCode());
  });
}

FinishedResponse FinishedResponse::Builder::build() const { return buildPartial(); }

FinishedResponse FinishedResponse::Builder::buildPartial() const {
  return FinishedResponse(buildState());
}

FinishedResponse::Builder& FinishedResponse::Builder::mergeFrom(const FinishedResponse& other) {
  mergeState(*other.state_);
  return *this;
}

FinishedResponse::Builder& FinishedResponse::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  // No tag is known, so each goes to skipField; an end-group tag ends the loop.
  FieldReader::readFields(input, unknownFields_, [](std::uint32_t) { return false; });
  return *this;
}

}  // namespace com::corvanta::upload::api
