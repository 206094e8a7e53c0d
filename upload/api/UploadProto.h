#pragma once

#include <google/protobuf/descriptor.h>

namespace com::corvanta::upload::api {

// Holder of the schema main.proto at run time.
//
// The file descriptor is built by the protobuf runtime from the serialised schema
// the first time it is asked for, safely against concurrent first calls, and is
// read-only afterwards. It is never built by encoding, decoding or calling the service.
class UploadProto {
 public:
  UploadProto() = delete;

  // The file descriptor of main.proto; its message types sit at their schema
  // index: UploadRequest 0, UploadResponse 1, Part 2, FinishedRequest 3,
  // FinishedResponse 4.
  static const google::protobuf::FileDescriptor* getDescriptor();
};

}  // namespace com::corvanta::upload::api
