#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <grpc/slice.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/proto_buffer_reader.h>
#include <grpcpp/support/slice.h>
#include <grpcpp/support/status.h>

#include "upload/api/InvalidProtocolBufferException.h"
#include "upload/api/Parser.h"
#include "upload/api/StatusRuntimeException.h"

namespace com::corvanta::upload::api {

// Turns messages of one type T into the bytes of a gRPC message and back.
//
// It is made from T's default instance, which it hands back for an empty answer,
// and decodes with T's parser under the protobuf runtime's default nesting limit.
// Encoding needs T's getSerializedSize and writeTo, so only the request types are
// ever encoded (the template member is instantiated only where it is used).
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

}  // namespace com::corvanta::upload::api
