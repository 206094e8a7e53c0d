#include "upload/api/UploadServiceGrpc.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/client_unary_call.h>

#include <array>
#include <atomic>
#include <mutex>

namespace com::corvanta::upload::api {
namespace {

std::string statusMessage(grpc::StatusCode code, const std::string& description) {
  std::string name = StatusRuntimeException::codeName(code);
  return description.empty() ? name : name + ": " + description;
}

}  // namespace

StatusRuntimeException::StatusRuntimeException(grpc::StatusCode code,
                                               const std::string& description)
    : std::runtime_error(statusMessage(code, description)),
      code_(code),
      description_(description) {}

StatusRuntimeException::StatusRuntimeException(const grpc::Status& status)
    : StatusRuntimeException(status.error_code(), status.error_message()) {}

std::string StatusRuntimeException::codeName(grpc::StatusCode code) {
  // Indexed by the code's number, which gRPC fixes on the wire (0 to 16).
  static constexpr std::array<const char*, 17> names = {"OK",
                                                        "CANCELLED",
                                                        "UNKNOWN",
                                                        "INVALID_ARGUMENT",
                                                        "DEADLINE_EXCEEDED",
                                                        "NOT_FOUND",
                                                        "ALREADY_EXISTS",
                                                        "PERMISSION_DENIED",
                                                        "RESOURCE_EXHAUSTED",
                                                        "FAILED_PRECONDITION",
                                                        "ABORTED",
                                                        "OUT_OF_RANGE",
                                                        "UNIMPLEMENTED",
                                                        "INTERNAL",
                                                        "UNAVAILABLE",
                                                        "DATA_LOSS",
                                                        "UNAUTHENTICATED"};
  int number = static_cast<int>(code);
  if (number >= 0 && number < static_cast<int>(names.size())) return names[number];
  return "UNKNOWN(" + std::to_string(number) + ")";
}

namespace {

// The class-wide lock, taken only while a descriptor is still being built.
std::mutex lock;

// The caches, named after their accessors: empty until the first call, then set
// once (release) and read (acquire) without the lock. The owners below keep the
// descriptors alive until the process ends.
std::atomic<const MethodDescriptor<UploadRequest, UploadResponse>*> getUploadMethod_{nullptr};
std::atomic<const MethodDescriptor<FinishedRequest, FinishedResponse>*> getFinishedMethod_{nullptr};
std::unique_ptr<const MethodDescriptor<UploadRequest, UploadResponse>> uploadMethodOwner;
std::unique_ptr<const MethodDescriptor<FinishedRequest, FinishedResponse>> finishedMethodOwner;

// Double-checked locking: the acquire read makes the common path lock-free, the
// re-check under the lock makes concurrent first calls agree on one descriptor,
// and the release store publishes it only once it is complete.
template <typename ReqT, typename RespT>
const MethodDescriptor<ReqT, RespT>& cached(
    std::atomic<const MethodDescriptor<ReqT, RespT>*>& cache,
    std::unique_ptr<const MethodDescriptor<ReqT, RespT>>& owner, std::string_view methodName) {
  if (const auto* descriptor = cache.load(std::memory_order_acquire)) return *descriptor;
  std::lock_guard<std::mutex> guard(lock);
  if (const auto* descriptor = cache.load(std::memory_order_acquire)) return *descriptor;
  std::string fullMethodName =
      std::string(UploadServiceGrpc::SERVICE_NAME) + "/" + std::string(methodName);
  owner = std::make_unique<const MethodDescriptor<ReqT, RespT>>(
      grpc::internal::RpcMethod::NORMAL_RPC, std::move(fullMethodName),
      ProtoMarshaller<ReqT>(ReqT::getDefaultInstance()),
      ProtoMarshaller<RespT>(RespT::getDefaultInstance()));
  cache.store(owner.get(), std::memory_order_release);
  return *owner;
}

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

const MethodDescriptor<UploadRequest, UploadResponse>& UploadServiceGrpc::getUploadMethod() {
  return cached(getUploadMethod_, uploadMethodOwner, "upload");
}

const MethodDescriptor<FinishedRequest, FinishedResponse>& UploadServiceGrpc::getFinishedMethod() {
  return cached(getFinishedMethod_, finishedMethodOwner, "finished");
}

UploadServiceBlockingStub UploadServiceGrpc::newBlockingStub(
    std::shared_ptr<grpc::ChannelInterface> channel) {
  return UploadServiceBlockingStub(std::move(channel));
}

namespace {

void discardGrpcLine(gpr_log_func_args*) {}

void discardProtobufLine(google::protobuf::LogLevel, const char*, int, const std::string&) {}

}  // namespace

void silenceLibraryLogs() {
  gpr_set_log_function(discardGrpcLine);
  google::protobuf::SetLogHandler(discardProtobufLine);
}

}  // namespace com::corvanta::upload::api
