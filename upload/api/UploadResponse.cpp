/*
 * Implements UploadResponse and its builder around a copy-on-write list of parts. The id and the
 * unknown fields live in the base's state. parts_ points at the common empty list, a built
 * message's list, a merged message's list or the builder's own list, and ownParts_ is set only in
 * the last case. ensurePartsIsMutable copies a shared list before the first change. buildPartial
 * hands the list to the message and drops ownership, so the builder's next change copies it again.
 */
#include "upload/api/UploadResponse.h"

#include <cstdint>
#include <utility>

namespace com::corvanta::upload::api {
namespace {

using Fields = ::com::corvanta::upload::UploadResponse;
static_assert(Fields::kIdFieldNumber == 1 && Fields::kPartsFieldNumber == 2);

constexpr std::uint32_t kIdTag = 0x0A;     // field 1, length-delimited
constexpr std::uint32_t kPartsTag = 0x12;  // field 2, length-delimited embedded Part

}  // namespace

const std::shared_ptr<const std::vector<Part>>& UploadResponse::emptyParts() {
  // A function-local static is built once, even under concurrent first calls. Every new builder
  // and message shares it, and nothing writes to it because it is never held through ownParts_.
  static const auto empty = std::make_shared<const std::vector<Part>>();
  return empty;
}

const std::string& UploadResponse::getId() const { return state_->fields().id(); }

const std::vector<Part>& UploadResponse::getPartsList() const { return *parts_; }

int UploadResponse::getPartsCount() const { return static_cast<int>(parts_->size()); }

std::tuple<const std::string&, const std::vector<Part>&> UploadResponse::fieldValues() const {
  return {getId(), *parts_};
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
  // Builds a full copy first, which unshares a list the other builder owns, then move-assigns it
  // into this builder.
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
  // The message and the builder now hold one list. For example, after building with two parts,
  // addParts copies both into a new vector before appending, and the message still sees two.
  UploadResponse message = fromState(buildState());
  message.parts_ = parts_;
  return message;
}

UploadResponse::Builder& UploadResponse::Builder::mergeFrom(const UploadResponse& other) {
  MessageBuilder::mergeFrom(other);  // id unless empty, and the unknown fields
  if (!other.parts_->empty()) {
    // Takes other's list without copying it; dropping ownParts_ marks it shared, so the builder
    // copies it before any later change.
    if (parts_->empty()) {
      parts_ = other.parts_;
      ownParts_.reset();
    } else {
      // A non-empty list of the builder's own, or a private copy of a shared one, receives other's
      // parts at its end.
      std::vector<Part>& parts = ensurePartsIsMutable();
      parts.insert(parts.end(), other.parts_->begin(), other.parts_->end());
    }
  }
  return *this;
}

UploadResponse::Builder& UploadResponse::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  readFields(input, unknownFields_, [&](std::uint32_t tag) {
    switch (tag) {
      case kIdTag:
        fields_.set_id(readString(input));
        return true;
      case kPartsTag: {
        // Read in full before the list changes, so a failing part leaves it out.
        Part part = readMessage(input, Part::parser());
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
