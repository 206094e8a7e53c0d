#include "upload/api/UploadServiceBlockingStub.h"

#include <stdexcept>
#include <utility>

#include <grpcpp/client_context.h>
#include <grpcpp/completion_queue.h>
#include <grpcpp/impl/client_unary_call.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include "upload/api/StatusRuntimeException.h"
#include "upload/api/UploadServiceGrpc.h"

namespace com::corvanta::upload::api {
namespace {

// One blocking unary call of method. The marshallers run here, on the calling
// thread, so a decoding failure surfaces as an exception of the caller's own.
template <typename ReqT, typename RespT>
RespT call(grpc::ChannelInterface& channel, const MethodDescriptor<ReqT, RespT>& method,
           const ReqT& request) {
  grpc::ByteBuffer requestBytes = method.getRequestMarshaller().stream(request);
  grpc::ByteBuffer responseBytes;
  grpc::ClientContext context;  // the library's defaults: no deadline, no metadata
  grpc::Status status = grpc::internal::BlockingUnaryCall<grpc::ByteBuffer, grpc::ByteBuffer>(
      &channel, method.getRpcMethod(), &context, requestBytes, &responseBytes);
  if (!status.ok()) throw StatusRuntimeException(status);
  return method.getResponseMarshaller().parse(responseBytes);
}

}  // namespace

UploadServiceBlockingStub::UploadServiceBlockingStub(
    std::shared_ptr<grpc::ChannelInterface> channel)
    : channel_(std::move(channel)) {
  if (!channel_) throw std::invalid_argument("channel is missing");
}

UploadResponse UploadServiceBlockingStub::upload(const UploadRequest& request) const {
  return call(*channel_, UploadServiceGrpc::getUploadMethod(), request);
}

FinishedResponse UploadServiceBlockingStub::finished(const FinishedRequest& request) const {
  return call(*channel_, UploadServiceGrpc::getFinishedMethod(), request);
}

}  // namespace com::corvanta::upload::api
