/*
 * Decodes and exposes the two fields of UploadRequest. Message getters read the generated object
 * in the shared state, and builder setters write the builder's own copy. The builder's stream
 * decoding compares each whole tag with the two expected tags and returns false for any other tag,
 * which hands that tag back to readFields.
 */
#include "upload/api/UploadRequest.h"

#include <utility>

namespace com::corvanta::upload::api {
namespace {

using Fields = ::com::corvanta::upload::UploadRequest;
// The tags below are written out by hand from these numbers, so a renumbered schema stops the
// build instead of decoding into the wrong field.
static_assert(Fields::kFileNameFieldNumber == 1 && Fields::kSizeFieldNumber == 2);

// A tag is the field number shifted left by three, or'ed with the wire type: (1 << 3) | 2 = 0x0A,
// and (2 << 3) | 0 = 0x10.
constexpr std::uint32_t kFileNameTag = 0x0A;  // field 1, length-delimited
constexpr std::uint32_t kSizeTag = 0x10;      // field 2, varint

}  // namespace

const std::string& UploadRequest::getFileName() const { return state_->fields().filename(); }

std::int64_t UploadRequest::getSize() const { return state_->fields().size(); }

std::tuple<const std::string&, std::int64_t> UploadRequest::fieldValues() const {
  return {getFileName(), getSize()};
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

UploadRequest::Builder& UploadRequest::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  readFields(input, unknownFields_, [&](std::uint32_t tag) {
    // The whole tag must match, so size sent length-delimited (tag 0x12) goes to default and is
    // not read as size.
    switch (tag) {
      case kFileNameTag:
        fields_.set_filename(readString(input));
        return true;
      case kSizeTag:
        fields_.set_size(readInt64(input));
        return true;
      default:
        return false;
    }
  });
  return *this;
}

}  // namespace com::corvanta::upload::api
