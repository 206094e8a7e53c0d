#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "upload/client/HttpRequest.h"
#include "upload/client/HttpResponse.h"

namespace com::corvanta::upload::client {

// An HTTP/1.1 client for the PUT of each part: one libcurl handle for the whole run,
// so that connections to a part host are kept and reused from one part to the next.
//
// What it guarantees about a request:
// - the body goes out with its declared length as Content-Length (never in chunks),
//   the content type "application/octet-stream" and no "Expect: 100-continue"; it is
//   read only in chunks of at most 4096 bytes (fewer when fewer declared bytes are
//   left), never held in memory whole, never read twice, and closed exactly once:
//   when it has been sent, or when the request ends any other way;
// - a body that ends before its declared length fails the request;
// - a request goes out once at most: when a reused connection turns out dead after the
//   request was sent, the request fails rather than being repeated, even with an
//   empty body;
// - only http and https URLs with a host are used, never through a proxy, and
//   redirects are not followed; TLS uses the platform's trust store and checks the
//   host name; TCP keep-alive probes notice a peer that has vanished; there are no
//   time limits otherwise;
// - the response's body is drained and dropped, never kept.
//
// Not thread-safe: one request at a time, all on the calling thread.
class HttpClient {
 public:
  struct Options {
    // Idle time before the first TCP keep-alive probe, and time between probes.
    std::chrono::seconds keepAliveIdle{60};
    std::chrono::seconds keepAliveInterval{60};
    // Size of libcurl's upload buffer, filled from the body in 4096-byte reads.
    std::int64_t uploadBufferSize = 512 * 1024;
    // A response body longer than this is not drained: the connection is dropped
    // instead of reused.
    std::int64_t maxDrainedResponseBytes = 1024 * 1024;
  };

  // A client with the default options. Throws HttpException when libcurl cannot be set
  // up. Opens no connection.
  HttpClient();
  explicit HttpClient(const Options& options);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `request` and returns the final response's status (interim 1xx answers are
  // skipped) once the answer has arrived; any status counts as an answer. Throws
  // HttpException, with the underlying failure nested, when the URL's scheme is not
  // http or https or it has no host (nothing is read or touched then), when no
  // connection can be made, TLS fails, the body cannot be read or closed or ends
  // before its declared length, or the exchange breaks off. Throws std::logic_error
  // when the request's body was sent before. The body is closed when this returns.
  HttpResponse execute(HttpRequest& request);

 private:
  class Handle;
  // Never null.
  std::unique_ptr<Handle> handle_;
};

}  // namespace com::corvanta::upload::client
