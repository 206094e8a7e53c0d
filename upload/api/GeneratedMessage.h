#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/unknown_field_set.h>

#include <memory>
#include <utility>

#include "upload/api/MessageState.h"
#include "upload/api/Parser.h"
#include "upload/api/UnknownFields.h"
#include "upload/api/UploadProto.h"

namespace com::corvanta::upload::api {

// What every message type M of main.proto shares: the default instance, the
// descriptor, the parser, the unknown fields and the shared, immutable content.
// Fields is the generated type that stores M's known fields; kSchemaIndex is M's
// index among the message types of main.proto.
//
// M must be constructible from std::shared_ptr<const MessageState<Fields>> by this
// base (befriend it) and must name the operations of its own fields.
//
// Thread-safety: a message is an immutable value; copies are cheap and share one
// content, which may be read from any number of threads at once.
template <class M, class Fields, int kSchemaIndex>
class GeneratedMessage {
 public:
  // The shared message with every field at its default and no unknown fields.
  static const M& getDefaultInstance() {
    static const M instance(std::make_shared<const State>(Fields(), UnknownFields()));
    return instance;
  }

  // The descriptor of M in main.proto.
  static const google::protobuf::Descriptor* getDescriptor() {
    return UploadProto::getDescriptor()->message_type(kSchemaIndex);
  }

  // The stateless parser of M.
  static const Parser<M>& parser() {
    static const Parser<M> instance;
    return instance;
  }

  // The fields of the decoded input that M does not define, in the order read.
  const google::protobuf::UnknownFieldSet& getUnknownFields() const {
    return state_->getUnknownFields().getFieldSet();
  }

  // Always true: a proto3 message has no required field.
  bool isInitialized() const { return true; }

 protected:
  using State = MessageState<Fields>;

  explicit GeneratedMessage(std::shared_ptr<const State> state) : state_(std::move(state)) {}

  // Never null; shared by copies.
  std::shared_ptr<const State> state_;
};

}  // namespace com::corvanta::upload::api
