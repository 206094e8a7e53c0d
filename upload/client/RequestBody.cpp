#include "upload/client/RequestBody.h"

#include <stdexcept>
#include <utility>

namespace com::corvanta::upload::client {

RequestBody::RequestBody(std::unique_ptr<InputStream> content, std::int64_t contentLength)
    : content_(std::move(content)), contentLength_(contentLength) {
  if (!content_) throw std::invalid_argument("no body content");
  // A body of unknown length would go out in chunks; every body here has a known one.
  if (contentLength_ < 0) throw std::invalid_argument("content length must be non-negative");
}

std::unique_ptr<InputStream> RequestBody::takeContent() {
  if (!content_) throw std::logic_error("the request body has been sent already");
  return std::move(content_);
}

}  // namespace com::corvanta::upload::client
