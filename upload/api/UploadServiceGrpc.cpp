#include "upload/api/UploadServiceGrpc.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>
#include <grpcpp/client_context.h>
#include <grpcpp/impl/client_unary_call.h>

#include <array>
#include <string>
#include <string_view>

namespace com::corvanta::upload::api {
namespace {

// The canonical upper-case name of `code`, such as "NOT_FOUND"; "UNKNOWN(<n>)" for a
// number that is no status code.
std::string codeName(grpc::StatusCode code) {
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

std::string statusMessage(grpc::StatusCode code, const std::string& description) {
  std::string name = codeName(code);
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

namespace {

// The descriptor of the service's unary method `methodName`, with the marshallers of
// its request and response types.
template <typename ReqT, typename RespT>
MethodDescriptor<ReqT, RespT> describe(std::string_view methodName) {
  return MethodDescriptor<ReqT, RespT>(
      grpc::internal::RpcMethod::NORMAL_RPC,
      std::string(UploadServiceGrpc::SERVICE_NAME) + "/" + std::string(methodName),
      ProtoMarshaller<ReqT>(ReqT::getDefaultInstance()),
      ProtoMarshaller<RespT>(RespT::getDefaultInstance()));
}

// One blocking unary call of method. The marshallers run here, on the calling
// thread, so a decoding failure surfaces as an exception of the caller's own.
template <typename ReqT, typename RespT>
RespT call(grpc::ChannelInterface& channel, const MethodDescriptor<ReqT, RespT>& method,
           const ReqT& request) {
  grpc::ByteBuffer requestBytes = method.requestMarshaller().stream(request);
  grpc::ByteBuffer responseBytes;
  grpc::ClientContext context;  // the library's defaults: no deadline, no metadata
  grpc::Status status = grpc::internal::BlockingUnaryCall<grpc::ByteBuffer, grpc::ByteBuffer>(
      &channel, method.rpcMethod(), &context, requestBytes, &responseBytes);
  if (!status.ok()) throw StatusRuntimeException(status);
  return method.responseMarshaller().parse(responseBytes);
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

// Each descriptor is a function-local static: concurrent first calls wait for the one
// call that builds it, a build that throws leaves it unbuilt for the next call to try
// again, and once built it is read without a lock.
const MethodDescriptor<UploadRequest, UploadResponse>& UploadServiceGrpc::getUploadMethod() {
  static const auto method = describe<UploadRequest, UploadResponse>("upload");
  return method;
}

const MethodDescriptor<FinishedRequest, FinishedResponse>& UploadServiceGrpc::getFinishedMethod() {
  static const auto method = describe<FinishedRequest, FinishedResponse>("finished");
  return method;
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
