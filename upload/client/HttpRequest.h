#pragma once

#include <functional>
#include <string>

#include "upload/client/RequestBody.h"
#include "upload/client/Uri.h"

namespace com::corvanta::upload::client {

// An HTTP PUT of a body to an absolute URL, ready for HttpClient::execute. Making one
// checks only the URL's syntax; whether its scheme and host can be used is found out
// when it is executed.
//
// Movable, not copyable; used by one thread at a time.
class HttpRequest {
 public:
  // Returns a PUT of `body` to `url`. Throws std::invalid_argument when `url` is not a
  // syntactically valid URI (spaces, control characters, line breaks, bad percent
  // escapes, ...); the message never contains the URL.
  static HttpRequest put(std::string url, RequestBody body);

  // As above, with the body made by `makeBody` only once the URL has passed the check,
  // so that nothing is opened for a request that cannot be made. Failures of
  // `makeBody` pass unchanged.
  static HttpRequest put(std::string url, const std::function<RequestBody()>& makeBody);

  // The URL exactly as given.
  const std::string& url() const { return url_; }
  // The parts of the URL.
  const Uri& uri() const { return uri_; }
  // The body; its content is taken when the request is executed.
  RequestBody& body() { return body_; }

 private:
  HttpRequest(std::string url, Uri uri, RequestBody body);

  std::string url_;
  // Parsed from url_.
  Uri uri_;
  RequestBody body_;
};

}  // namespace com::corvanta::upload::client
