#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "upload/api/Coding.h"
#include "upload/api/UploadServiceGrpc.h"

namespace com::corvanta::upload::fuzz {

// The properties that a message type received from the service has for any input,
// shared by the fuzz targets of those types. Stateless; safe to use from any thread.
//
// T is the message type of the api layer; Reference is the class that protoc
// generates for the same schema type. The generated decoder is an independent
// judge of which inputs are whole, well-formed messages and of what they hold: the
// api layer has a decoding loop of its own.

// The bytes that writeTo writes into a buffer of getSerializedSize() bytes; aborts
// unless they fill it exactly.
template <class T>
std::string encodeChecked(const T& message) {
  const int size = message.getSerializedSize();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  google::protobuf::io::ArrayOutputStream array(bytes.data(), size);
  google::protobuf::io::CodedOutputStream output(&array);
  message.writeTo(output);
  output.Trim();
  checkThat(!output.HadError() && output.ByteCount() == size,
            "getSerializedSize counts the bytes writeTo writes", std::to_string(size),
            output.HadError() ? "more" : std::to_string(output.ByteCount()));
  return bytes;
}

// Aborts through checkThat unless the encoding of message decodes in full to an
// equal message with an equal hash, encodes again to the same bytes, and a builder
// made from the message builds an equal one.
template <class Reference, class T>
void checkRoundTrip(const T& message) {
  const std::string bytes = encodeChecked(message);
  google::protobuf::io::CodedInputStream stream(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                static_cast<int>(bytes.size()));
  std::optional<T> again;
  try {
    again = T::parser().parsePartialFrom(stream);
  } catch (const api::InvalidProtocolBufferException& e) {
    checkThat(false, "the encoding of a message decodes", bytes, e.what());
  }
  checkThat(stream.LastTagWas(0) && stream.CurrentPosition() == static_cast<int>(bytes.size()),
            "the encoding of a message is read to its end", bytes);
  checkThat(*again == message, "the encoding decodes to an equal message", bytes,
            encodeChecked(*again));
  checkThat(again->hashCode() == message.hashCode(), "equal messages have equal hashes",
            std::to_string(message.hashCode()), std::to_string(again->hashCode()));
  checkThat(encodeChecked(*again) == bytes, "encoding is stable", bytes, encodeChecked(*again));
  Reference reference;
  checkThat(reference.ParseFromString(bytes) && reference.SerializeAsString() == bytes,
            "the generated class reads the encoding and writes it back unchanged", bytes,
            reference.SerializeAsString());
  checkThat(message.toBuilder().build() == message,
            "a builder made from a message builds an equal one", bytes,
            encodeChecked(message.toBuilder().build()));
}

// Aborts through checkThat unless the service client's response marshaller, given
// input split into slices of 1, 3, 7, 2 and 5 bytes in turn, returns the default
// instance for empty input and otherwise a message equal to decoded when whole is
// true, or fails with StatusRuntimeException INTERNAL whose nested cause is the
// decoding error carrying an unfinished message equal to decoded.
template <class T>
void checkUnmarshalling(std::string_view input, const T& decoded, bool whole) {
  static constexpr std::size_t kSliceSizes[] = {1, 3, 7, 2, 5};
  std::vector<grpc::Slice> slices;
  for (std::size_t at = 0, i = 0; at < input.size(); ++i) {
    const std::size_t length = std::min(kSliceSizes[i % 5], input.size() - at);
    slices.emplace_back(input.data() + at, length);
    at += length;
  }
  const grpc::ByteBuffer bytes(slices.data(), slices.size());
  const api::ProtoMarshaller<T> marshaller(T::getDefaultInstance());
  try {
    const T message = marshaller.parse(bytes);
    checkThat(whole || input.empty(), "the marshaller refuses what the parser refuses", "a failure",
              encodeChecked(message));
    checkThat(message == (input.empty() ? T::getDefaultInstance() : decoded),
              "slices decode to what the whole input decodes to", encodeChecked(decoded),
              encodeChecked(message));
  } catch (const api::StatusRuntimeException& e) {
    checkThat(!whole && !input.empty(), "the marshaller accepts what the parser accepts",
              encodeChecked(decoded), e.what());
    checkThat(e.code() == grpc::StatusCode::INTERNAL, "a refused answer fails the call as INTERNAL",
              "INTERNAL", e.what());
    const T* unfinished = nullptr;
    try {
      std::rethrow_if_nested(e);
    } catch (const api::InvalidProtocolBufferException& cause) {
      unfinished = cause.template unfinishedMessage<T>();
    }
    checkThat(unfinished != nullptr && *unfinished == decoded,
              "slices stop where the whole input stops", encodeChecked(decoded),
              unfinished != nullptr ? encodeChecked(*unfinished) : "no unfinished message");
  }
}

// Decodes input with T::parser() and aborts through checkThat unless:
//   - a failed decoding throws InvalidProtocolBufferException carrying the
//     unfinished T, and the generated decoder refuses the input as well;
//   - input that the generated decoder accepts is decoded to its end and re-encodes
//     to the very bytes that the generated class writes;
//   - every decoded message, unfinished ones included, passes checkRoundTrip;
//   - the service client's unmarshalling of the same bytes, arriving in many small
//     slices as gRPC may hand them over, passes checkUnmarshalling.
// The converse of the second does not hold: the api layer reads a tag as a varint of
// up to ten bytes, as the schema's wire rules allow, while the generated decoder
// refuses tags longer than five bytes. What the api layer accepts is judged by its
// encoding instead, which the generated class must read and write back unchanged.
template <class T, class Reference>
void checkDecoding(std::string_view input) {
  Reference reference;
  const bool referenceAccepts =
      reference.ParseFromArray(input.data(), static_cast<int>(input.size()));

  google::protobuf::io::CodedInputStream stream(reinterpret_cast<const std::uint8_t*>(input.data()),
                                                static_cast<int>(input.size()));
  std::optional<T> decoded;
  try {
    decoded = T::parser().parsePartialFrom(stream);
  } catch (const api::InvalidProtocolBufferException& e) {
    const T* unfinished = e.template unfinishedMessage<T>();
    checkThat(unfinished != nullptr, "a failed decoding carries the unfinished message",
              "an unfinished message", e.what());
    checkRoundTrip<Reference>(*unfinished);
    checkThat(!referenceAccepts, "input that the generated decoder accepts decodes",
              reference.SerializeAsString(), e.what());
    checkUnmarshalling(input, *unfinished, false);
    return;
  }
  checkRoundTrip<Reference>(*decoded);
  // Without a limit, a decoding that did not stop at an end-group tag read all the input.
  const bool whole = stream.LastTagWas(0);
  checkThat(!whole || stream.CurrentPosition() == static_cast<int>(input.size()),
            "a whole message is read to the end of the input");
  if (referenceAccepts) {
    checkThat(whole, "input that the generated decoder accepts is read to its end");
    checkThat(encodeChecked(*decoded) == reference.SerializeAsString(),
              "the decoded message holds what the generated decoder read",
              reference.SerializeAsString(), encodeChecked(*decoded));
  }
  checkUnmarshalling(input, *decoded, whole);
}

}  // namespace com::corvanta::upload::fuzz
