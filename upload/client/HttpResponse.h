#pragma once

#include <string>

namespace com::corvanta::upload::client {

// The answer to an HTTP request: its status code and status line. The body is never
// kept and the connection is released before the response is handed out, so there is
// nothing to close.
//
// An immutable value: safe to copy and to share between threads.
class HttpResponse {
 public:
  HttpResponse(int statusCode, std::string statusLine);

  // Returns the status code of the final response, such as 200.
  int statusCode() const { return statusCode_; }
  // Returns the protocol version, a space, the code, a space and the reason phrase,
  // such as "HTTP/1.1 200 OK"; with no reason phrase it ends in the second space.
  const std::string& statusLine() const { return statusLine_; }

 private:
  int statusCode_;
  std::string statusLine_;
};

}  // namespace com::corvanta::upload::client
