#pragma once

#include "main.pb.h"
#include "upload/api/GeneratedMessage.h"

namespace com::corvanta::upload::api {

// The answer of the service method finished: an acknowledgement with no fields of
// its own. Every field of a decoded input is kept among its unknown fields, which
// alone make up its encoding, equality and hash.
//
// Thread-safety: that of every message type, stated in GeneratedMessage.h.
class FinishedResponse
    : public GeneratedMessage<FinishedResponse, ::com::corvanta::upload::FinishedResponse, 4> {
 public:
  // Collects unknown fields only: no setter, and a decoding that takes every field
  // as unknown.
  class Builder : public MessageBuilder<Builder> {};
};

}  // namespace com::corvanta::upload::api
