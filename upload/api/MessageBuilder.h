#pragma once

#include <google/protobuf/unknown_field_set.h>

#include <memory>

#include "upload/api/MessageState.h"
#include "upload/api/UnknownFields.h"

namespace com::corvanta::upload::api {

// What every builder of a message type shares: the known fields collected so far in
// the generated type Fields, the unknown fields, the typed merge and the making of a
// message's content.
//
// Thread-safety: a builder belongs to one thread at a time; the content it makes is
// a copy that its later changes never reach.
template <class Fields>
class MessageBuilder {
 public:
  // The unknown fields collected so far.
  const google::protobuf::UnknownFieldSet& getUnknownFields() const {
    return unknownFields_.getFieldSet();
  }

  // Always true: no field is required.
  bool isInitialized() const { return true; }

 protected:
  // Takes the non-default known fields of a message (an empty text or 0 never
  // overwrites: the generated merge has proto3 semantics) and appends its unknown
  // fields after the builder's own.
  void mergeState(const MessageState<Fields>& other) {
    fields_.MergeFrom(other.getFields());
    unknownFields_.mergeFrom(other.getUnknownFields());
  }

  // A new content holding copies of the collected fields.
  std::shared_ptr<const MessageState<Fields>> buildState() const {
    return std::make_shared<const MessageState<Fields>>(fields_, unknownFields_);
  }

  Fields fields_;
  UnknownFields unknownFields_;
};

}  // namespace com::corvanta::upload::api
