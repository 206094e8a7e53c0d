#pragma once

// upload/api, in reading order: this file, the client side of the service
// UploadService (the calls, how their messages become gRPC bytes, their failure);
// the five message types of main.proto, UploadRequest.h, UploadResponse.h, Part.h,
// FinishedRequest.h and FinishedResponse.h, each its fields, setters and decoding
// loop; GeneratedMessage.h, what the five share (the schema holder UploadProto, the
// builder, the parser, encoding, equality and hash); Coding.h, the wire reads and
// writes, unknown fields and hash pieces underneath, and the decoding failure.

#include <grpc/slice.h>
#include <grpcpp/impl/channel_interface.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/proto_buffer_reader.h>
#include <grpcpp/support/slice.h>
#include <grpcpp/support/status.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "upload/api/Coding.h"
#include "upload/api/FinishedRequest.h"
#include "upload/api/FinishedResponse.h"
#include "upload/api/GeneratedMessage.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadResponse.h"

namespace com::corvanta::upload::api {

// The failure of a remote call: the call's final gRPC status as an exception.
//
// Every failed call of the service stub surfaces as one of these, whether the
// transport failed, the service answered with a status other than OK, or its
// answer could not be decoded; in the last case the decoding error is attached
// as the nested cause (std::throw_with_nested). what() reads "CODE: description",
// e.g. "UNAVAILABLE: failed to connect to all addresses", or just the code name
// when there is no description; a number that is no status code reads "UNKNOWN(<n>)".
// Immutable; safe to read from any thread.
class StatusRuntimeException : public std::runtime_error {
 public:
  // A failure with the given status code and description (may be empty).
  StatusRuntimeException(grpc::StatusCode code, const std::string& description);

  // The failure carried by a call's final status, which must not be OK.
  explicit StatusRuntimeException(const grpc::Status& status);

  grpc::StatusCode code() const { return code_; }

  // The status description, as the service or the library gave it; may be empty.
  const std::string& description() const { return description_; }

 private:
  grpc::StatusCode code_;
  std::string description_;
};

// Turns messages of one type T into the bytes of a gRPC message and back.
//
// It is made from T's default instance, which it hands back for an empty answer,
// and decodes with T's parser under the protobuf runtime's default nesting limit.
// Holds nothing but pointers to the type's immutable default instance and parser:
// all operations are const and may run on any number of threads at once.
template <typename T>
class ProtoMarshaller {
 public:
  // A marshaller for the type of defaultInstance, which must outlive it, with the
  // type's own parser.
  explicit ProtoMarshaller(const T& defaultInstance)
      : defaultInstance_(&defaultInstance), parser_(&T::parser()) {}

  // The encoding of message as one gRPC message. Throws std::logic_error if the
  // message writes a different number of bytes than its serialised size.
  grpc::ByteBuffer stream(const T& message) const {
    const int size = message.getSerializedSize();
    // Encode straight into the slice that the byte buffer then owns: no copy. A small
    // slice keeps its bytes inside the grpc_slice value itself, so the bytes are
    // written before that value is handed on.
    grpc_slice raw = grpc_slice_malloc(static_cast<size_t>(size));
    try {
      google::protobuf::io::ArrayOutputStream array(GRPC_SLICE_START_PTR(raw), size);
      google::protobuf::io::CodedOutputStream output(&array);
      message.writeTo(output);
      output.Trim();
      if (output.HadError() || output.ByteCount() != size) {
        throw std::logic_error("message encoding does not match its serialised size");
      }
    } catch (...) {
      grpc_slice_unref(raw);
      throw;
    }
    grpc::Slice slice(raw, grpc::Slice::STEAL_REF);
    return grpc::ByteBuffer(&slice, 1);
  }

  // The message decoded from bytes: the default instance for an empty message,
  // otherwise what T's parser reads from the whole message. Throws
  // StatusRuntimeException with code INTERNAL and the description "Invalid
  // protobuf byte sequence", with the InvalidProtocolBufferException (carrying
  // the partly decoded message) nested as its cause, when the bytes are no valid
  // encoding of T or stop at an end-group tag.
  T parse(const grpc::ByteBuffer& bytes) const {
    if (bytes.Length() == 0) return *defaultInstance_;
    try {
      return decode(bytes);
    } catch (const InvalidProtocolBufferException&) {
      std::throw_with_nested(
          StatusRuntimeException(grpc::StatusCode::INTERNAL, "Invalid protobuf byte sequence"));
    }
  }

 private:
  T decode(const grpc::ByteBuffer& bytes) const {
    grpc::ByteBuffer shared(bytes);  // shares the slices; the reader needs a mutable buffer
    grpc::ProtoBufferReader reader(&shared);
    google::protobuf::io::CodedInputStream input(&reader);
    T message = parser_->parsePartialFrom(input);
    if (!message.isInitialized()) {
      throw InvalidProtocolBufferException("Message missing required fields.", message);
    }
    // The parser also stops at an end-group tag; as a whole message that is malformed.
    if (!input.LastTagWas(0)) {
      InvalidProtocolBufferException error = InvalidProtocolBufferException::invalidEndTag();
      error.setUnfinishedMessage(message);
      throw error;
    }
    return message;
  }

  // The type's default instance and parser; immutable and alive for the whole process.
  const T* defaultInstance_;
  const Parser<T>* parser_;
};

// The description of one method of a service, as the service stub hands it to
// gRPC: its full name ("<package>.<Service>/<method>"), its kind, and the
// marshallers that turn its request into bytes and its response back into a message.
//
// The call goes through grpc::internal::RpcMethod and BlockingUnaryCall, as generated
// stubs do. The public grpc::GenericStub takes a method by name too, but calls it only
// asynchronously (a completion queue or a callback), so blocking through it would need
// a wait of our own; the internal names stay in this header and UploadServiceGrpc.cpp.
//
// A descriptor is made once and then only read: all operations are const and may
// be called from any number of threads. It is neither copied nor moved, because
// the gRPC method record it holds points into its own path text.
template <typename ReqT, typename RespT>
class MethodDescriptor {
 public:
  using RpcType = grpc::internal::RpcMethod::RpcType;

  MethodDescriptor(RpcType type, std::string fullMethodName,
                   ProtoMarshaller<ReqT> requestMarshaller,
                   ProtoMarshaller<RespT> responseMarshaller)
      : fullMethodName_(std::move(fullMethodName)),
        path_("/" + fullMethodName_),
        rpcMethod_(path_.c_str(), type),
        requestMarshaller_(std::move(requestMarshaller)),
        responseMarshaller_(std::move(responseMarshaller)) {}

  MethodDescriptor(const MethodDescriptor&) = delete;
  MethodDescriptor& operator=(const MethodDescriptor&) = delete;

  // The kind of the method; NORMAL_RPC for a unary method.
  RpcType type() const { return rpcMethod_.method_type(); }

  // The full name, e.g. "com.corvanta.upload.UploadService/upload".
  const std::string& fullMethodName() const { return fullMethodName_; }

  const ProtoMarshaller<ReqT>& requestMarshaller() const { return requestMarshaller_; }

  const ProtoMarshaller<RespT>& responseMarshaller() const { return responseMarshaller_; }

  // The record gRPC calls the method by; its name is the request path, "/" and the
  // full method name.
  const grpc::internal::RpcMethod& rpcMethod() const { return rpcMethod_; }

 private:
  const std::string fullMethodName_;
  // Must be declared before rpcMethod_, which keeps a pointer to its characters.
  const std::string path_;
  const grpc::internal::RpcMethod rpcMethod_;
  const ProtoMarshaller<ReqT> requestMarshaller_;
  const ProtoMarshaller<RespT> responseMarshaller_;
};

// Blocking client of the service UploadService: one operation per method, each a
// single unary call that waits on the calling thread for the service's answer.
//
// Calls carry no deadline and no other option: a service that never answers keeps
// the caller waiting until the connection fails. Nothing is retried and no
// failure is caught. A stub is an immutable value holding only its channel; it may
// be copied and used from several threads at once, each call blocking only its
// own thread.
class UploadServiceBlockingStub {
 public:
  // A stub that calls the service through channel. Throws std::invalid_argument when
  // channel is empty.
  explicit UploadServiceBlockingStub(std::shared_ptr<grpc::ChannelInterface> channel);

  // The service's answer to request. Throws StatusRuntimeException with the call's
  // status when the call fails (transport failure, a status other than OK from the
  // service, or an answer that does not decode as an UploadResponse).
  UploadResponse upload(const UploadRequest& request) const;

  // The service's acknowledgement of request; failures as for upload.
  FinishedResponse finished(const FinishedRequest& request) const;

 private:
  // Never empty.
  std::shared_ptr<grpc::ChannelInterface> channel_;
};

// The client side of the service UploadService of main.proto: the descriptions of
// its two unary methods, upload and finished, and the making of the blocking stub
// that calls them. Never instantiated.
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

// Drops every later log line that gRPC and protobuf would write to standard error on
// their own. The uploader's console output is its interface, so the executable calls
// it at start; failures still reach the user as exceptions. It replaces process-wide
// handlers: call it on the main thread before any channel is made. Never fails.
void silenceLibraryLogs();

}  // namespace com::corvanta::upload::api
