#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "upload/client/Clock.h"
#include "upload/client/InputStream.h"
#include "upload/client/Uri.h"

// The HTTP/1.1 client that sends the parts: its input (a body of known length), its
// answer (the status), its failure, and the client itself over libcurl.

namespace com::corvanta::upload::client {

// The body of one HTTP PUT: a stream of a declared length, sent with the content type
// "application/octet-stream". It can be sent once only: the client takes the stream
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
  // Returns the value of the request's Content-Type header.
  std::string contentType() const { return kContentType; }

  // Hands the stream over to the client. Throws std::logic_error when it was taken
  // before: a body is never sent twice.
  std::unique_ptr<InputStream> takeContent();

 private:
  // Null once taken.
  std::unique_ptr<InputStream> content_;
  // Never negative.
  std::int64_t contentLength_;
};

// The answer to an HTTP request: its status code and status line. The body is never
// kept and the connection is released before the response is handed out, so there is
// nothing to close.
//
// The status line is the server's text as it came, which may hold any bytes: show it
// through utils::printable.
//
// An immutable value: safe to copy and to share between threads.
class HttpResponse {
 public:
  HttpResponse(int statusCode, std::string statusLine)
      : statusCode_(statusCode), statusLine_(std::move(statusLine)) {}

  // Returns the status code of the final response, such as 200.
  int statusCode() const { return statusCode_; }
  // Returns the protocol version, a space, the code, a space and the reason phrase,
  // such as "HTTP/1.1 200 OK"; with no reason phrase it ends in the second space.
  const std::string& statusLine() const { return statusLine_; }

 private:
  int statusCode_;
  std::string statusLine_;
};

// A failure while an HTTP request was executed: no connection, a TLS failure, a URL
// that cannot be used, a body that could not be read or was shorter than declared, a
// protocol error. The underlying failure, when there is one, is nested
// (std::throw_with_nested); a failure of closing the body after another failure is
// attached as suppressed, so that the failure report can still show it. Messages
// never contain a URL's query.
//
// Not thread-safe while failures are being attached; immutable once thrown and then
// safe to read from any thread.
class HttpException : public std::runtime_error {
 public:
  explicit HttpException(const std::string& message) : std::runtime_error(message) {}

  // The failures that happened while this one was already on its way out, in the order
  // they were attached.
  const std::vector<std::exception_ptr>& suppressed() const { return suppressed_; }

  void addSuppressed(std::exception_ptr failure) { suppressed_.push_back(std::move(failure)); }

 private:
  std::vector<std::exception_ptr> suppressed_;
};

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
// - the answer is the first final (not 1xx) status line; a header line is never taken
//   for one. It counts only if every declared byte had been written to the connection
//   when it arrived. An earlier answer ends the request at once: a 200 then fails it
//   (the server cannot vouch for bytes it was never sent), any other status is returned;
// - once an answer that counts has arrived, its status decides: the rest of the
//   response is read only so that the connection can carry the next request, for at
//   most `answerTailWait` and at most `maxDrainedResponseBytes` of body;
// - a connection is kept for the next request only after a clean exchange: the whole
//   body written, then a 200, then the whole response read within those bounds. After
//   anything else it is closed;
// - a request goes out once at most: when a reused connection turns out dead after the
//   request was sent, the request fails rather than being repeated, even with an
//   empty body;
// - only http and https URLs with a host are used, never through a proxy, and
//   redirects are not followed; TLS uses the platform's trust store and checks the
//   host name; TCP keep-alive probes notice a peer that has vanished; there are no
//   time limits otherwise.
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
    // A response body longer than this is not read to its end: the connection is
    // closed instead of kept.
    std::int64_t maxDrainedResponseBytes = 1024 * 1024;
    // How long the rest of a response may take to arrive after its status line before
    // the connection is closed instead of kept.
    std::chrono::seconds answerTailWait{5};
  };

  // A client that times servers by `clock`, which must outlive it. Throws HttpException
  // when libcurl cannot be set up. Opens no connection.
  HttpClient(const Options& options, const Clock& clock);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends `body` to `url` as an HTTP PUT and returns the status of the answer that
  // counts. Throws HttpException, with the underlying failure nested, when the URL's
  // scheme is not http or https or it has no host (nothing is read or touched then),
  // when no connection can be made, TLS fails, the body cannot be read or closed or
  // ends before its declared length, the exchange breaks off before an answer, or the
  // answer is 200 but came before the whole body had been written. The body is closed
  // when this returns, whatever happened.
  HttpResponse put(const Uri& url, RequestBody body);

 private:
  class Handle;
  // Never null.
  std::unique_ptr<Handle> handle_;
};

}  // namespace com::corvanta::upload::client
