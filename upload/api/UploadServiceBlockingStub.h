#pragma once

#include <memory>

#include <grpcpp/impl/channel_interface.h>

#include "upload/api/FinishedRequest.h"
#include "upload/api/FinishedResponse.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadResponse.h"

namespace com::corvanta::upload::api {

class UploadServiceGrpc;

// Blocking client of the service UploadService: one operation per method, each a
// single unary call that waits on the calling thread for the service's answer.
//
// Calls carry no deadline and no other option: a service that never answers keeps
// the caller waiting until the connection fails. Nothing is retried and no
// failure is caught. A stub is an immutable value holding only its channel; it may
// be copied and used from several threads at once, each call blocking only its
// own thread. Made by UploadServiceGrpc::newBlockingStub.
class UploadServiceBlockingStub {
 public:
  // The service's answer to request. Throws StatusRuntimeException with the call's
  // status when the call fails (transport failure, a status other than OK from the
  // service, or an answer that does not decode as an UploadResponse).
  UploadResponse upload(const UploadRequest& request) const;

  // The service's acknowledgement of request; failures as for upload.
  FinishedResponse finished(const FinishedRequest& request) const;

  // The channel the calls go through.
  const std::shared_ptr<grpc::ChannelInterface>& getChannel() const { return channel_; }

 private:
  friend class UploadServiceGrpc;

  // Throws std::invalid_argument when channel is empty.
  explicit UploadServiceBlockingStub(std::shared_ptr<grpc::ChannelInterface> channel);

  // Never empty.
  std::shared_ptr<grpc::ChannelInterface> channel_;
};

}  // namespace com::corvanta::upload::api
