#pragma once

#include <memory>
#include <string_view>

#include <grpcpp/impl/channel_interface.h>

#include "upload/api/FinishedRequest.h"
#include "upload/api/FinishedResponse.h"
#include "upload/api/MethodDescriptor.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadResponse.h"
#include "upload/api/UploadServiceBlockingStub.h"

namespace com::corvanta::upload::api {

// The client side of the service UploadService of main.proto: the descriptions of
// its two unary methods, upload and finished, and the blocking stub that calls
// them. Never instantiated.
//
// Each method descriptor is built on the first call of its accessor and kept until
// the process ends. Both accessors are safe to call from any number of threads:
// concurrent first calls build exactly one descriptor per method and every caller
// gets that same object; once built, it is read without locking.
class UploadServiceGrpc {
 public:
  UploadServiceGrpc() = delete;

  // The service's full name; "/" and a method name appended give the method's full name.
  static constexpr std::string_view SERVICE_NAME = "com.corvanta.upload.UploadService";

  // The descriptor of upload, built on the first call. A failure while building
  // (out of memory) propagates and leaves nothing cached; the next call tries again.
  static const MethodDescriptor<UploadRequest, UploadResponse>& getUploadMethod();

  // The descriptor of finished; as getUploadMethod.
  static const MethodDescriptor<FinishedRequest, FinishedResponse>& getFinishedMethod();

  // A new stub that calls the service through channel. Throws
  // std::invalid_argument when channel is empty.
  static UploadServiceBlockingStub newBlockingStub(std::shared_ptr<grpc::ChannelInterface> channel);
};

}  // namespace com::corvanta::upload::api
