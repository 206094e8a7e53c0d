/*
 * Reads, sets and decodes the uploadId of a FinishedRequest; decoding reads the tag of field 1 as
 * text and leaves every other tag to the unknown fields.
 */
#include "upload/api/FinishedRequest.h"

#include <cstdint>
#include <utility>

namespace com::corvanta::upload::api {
namespace {

// Ties the tag below to the generated field number, so a renumbered schema fails to compile.
static_assert(::com::corvanta::upload::FinishedRequest::kUploadIdFieldNumber == 1);

constexpr std::uint32_t kUploadIdTag = 0x0A;  // field 1, length-delimited

}  // namespace

const std::string& FinishedRequest::getUploadId() const { return state_->fields().uploadid(); }

std::tuple<const std::string&> FinishedRequest::fieldValues() const { return {getUploadId()}; }

FinishedRequest::Builder& FinishedRequest::Builder::setUploadId(std::string value) {
  fields_.set_uploadid(std::move(value));
  return *this;
}

const std::string& FinishedRequest::Builder::getUploadId() const { return fields_.uploadid(); }

FinishedRequest::Builder& FinishedRequest::Builder::mergeFrom(
    google::protobuf::io::CodedInputStream& input) {
  readFields(input, unknownFields_, [&](std::uint32_t tag) {
    // Field 1 with another wire type, such as tag 0x08, is kept as unknown.
    if (tag != kUploadIdTag) return false;
    fields_.set_uploadid(readString(input));
    return true;
  });
  return *this;
}

}  // namespace com::corvanta::upload::api
