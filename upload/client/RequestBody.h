#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "upload/client/InputStream.h"

namespace com::corvanta::upload::client {

// The body of one HTTP PUT: a stream of a declared length, sent with the content type
// "application/octet-stream". It can be sent once only: the sender takes the stream
// and is from then on its only reader and closer.
//
// Movable, not copyable; used by one thread at a time.
class RequestBody {
 public:
  // The content type of every body.
  static constexpr const char* kContentType = "application/octet-stream";

  // A body of `contentLength` bytes read from `content`. Throws std::invalid_argument
  // when `content` is null or `contentLength` is negative.
  RequestBody(std::unique_ptr<InputStream> content, std::int64_t contentLength);

  // Returns the declared length, sent as the request's Content-Length.
  std::int64_t contentLength() const { return contentLength_; }
  // Returns "application/octet-stream".
  std::string contentType() const { return kContentType; }
  // Returns false once the stream has been taken.
  bool hasContent() const { return content_ != nullptr; }

  // Hands the stream over to the sender. Throws std::logic_error when it was taken
  // before: a body is never sent twice.
  std::unique_ptr<InputStream> takeContent();

 private:
  // Null once taken.
  std::unique_ptr<InputStream> content_;
  // Never negative.
  std::int64_t contentLength_;
};

}  // namespace com::corvanta::upload::client
