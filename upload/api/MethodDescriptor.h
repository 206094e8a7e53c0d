#pragma once

#include <string>
#include <utility>

#include <grpcpp/impl/rpc_method.h>

#include "upload/api/ProtoMarshaller.h"

namespace com::corvanta::upload::api {

// The description of one method of a service, as the service stub hands it to
// gRPC: its full name ("<package>.<Service>/<method>"), its kind, the marshallers
// that turn its request into bytes and its response back into a message, and
// three flags that describe the method's semantics.
//
// The flags (idempotent, safe, sampled to local tracing) have no counterpart in
// the gRPC C++ call path; they are kept as plain values for whoever asks and
// change nothing on the wire.
//
// A descriptor is made once and then only read: all operations are const and may
// be called from any number of threads. It is neither copied nor moved, because
// the gRPC method record it holds points into its own path text.
template <typename ReqT, typename RespT>
class MethodDescriptor {
 public:
  using RpcType = grpc::internal::RpcMethod::RpcType;

  // A descriptor of the method fullMethodName; the bare method name is the part
  // after its last '/'.
  MethodDescriptor(RpcType type, std::string fullMethodName,
                   ProtoMarshaller<ReqT> requestMarshaller,
                   ProtoMarshaller<RespT> responseMarshaller, bool idempotent, bool safe,
                   bool sampledToLocalTracing)
      : type_(type),
        fullMethodName_(std::move(fullMethodName)),
        bareMethodName_(fullMethodName_.substr(fullMethodName_.rfind('/') + 1)),
        path_("/" + fullMethodName_),
        rpcMethod_(path_.c_str(), type),
        requestMarshaller_(std::move(requestMarshaller)),
        responseMarshaller_(std::move(responseMarshaller)),
        idempotent_(idempotent),
        safe_(safe),
        sampledToLocalTracing_(sampledToLocalTracing) {}

  MethodDescriptor(const MethodDescriptor&) = delete;
  MethodDescriptor& operator=(const MethodDescriptor&) = delete;

  // The kind of the method; NORMAL_RPC for a unary method.
  RpcType getType() const { return type_; }

  // The full name, e.g. "com.corvanta.upload.UploadService/upload".
  const std::string& getFullMethodName() const { return fullMethodName_; }

  // The method's own name, e.g. "upload".
  const std::string& getBareMethodName() const { return bareMethodName_; }

  // The marshaller that encodes the request.
  const ProtoMarshaller<ReqT>& getRequestMarshaller() const { return requestMarshaller_; }

  // The marshaller that decodes the response.
  const ProtoMarshaller<RespT>& getResponseMarshaller() const { return responseMarshaller_; }

  // Whether repeating a call has no further effect on the server.
  bool isIdempotent() const { return idempotent_; }

  // Whether a call has no effect on the server at all.
  bool isSafe() const { return safe_; }

  // Whether calls of this method are sampled into local tracing.
  bool isSampledToLocalTracing() const { return sampledToLocalTracing_; }

  // The record gRPC calls the method by; its name is the request path, "/" and the
  // full method name.
  const grpc::internal::RpcMethod& getRpcMethod() const { return rpcMethod_; }

 private:
  const RpcType type_;
  const std::string fullMethodName_;
  const std::string bareMethodName_;
  // Must be declared before rpcMethod_, which keeps a pointer to its characters.
  const std::string path_;
  const grpc::internal::RpcMethod rpcMethod_;
  const ProtoMarshaller<ReqT> requestMarshaller_;
  const ProtoMarshaller<RespT> responseMarshaller_;
  const bool idempotent_;
  const bool safe_;
  const bool sampledToLocalTracing_;
};

}  // namespace com::corvanta::upload::api
