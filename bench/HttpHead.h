#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bench/Connection.h"

// The heads of HTTP/1.1 requests and responses as the sink and the reference senders
// see them: HttpHead, the parsed head, and HeadReader, which reads heads off a
// connection and keeps what arrived beyond them for the body.

namespace com::corvanta::upload::bench {

// The parts of an HTTP/1.1 request or response head that the sink and the reference
// senders act on.
//
// A plain value.
struct HttpHead {
  // The request line or the status line, without its line end.
  std::string startLine;
  // The Content-Length value; -1 when there is none.
  std::int64_t contentLength = -1;
  // The request asked for "100 Continue" before its body.
  bool expectContinue = false;
  // The peer will close the connection after this exchange.
  bool close = false;

  // Returns the head whose text, up to and including the blank line, is `text`.
  // Throws std::runtime_error on a Content-Length that is not a number.
  static HttpHead parse(std::string_view text);

  // Returns the second word of the start line: the target of a request, the status
  // code of a response.
  std::string_view secondWord() const;
};

// Reads HTTP heads off a connection. A read may bring in more than the head (the
// start of a body); those bytes stay here until the caller takes them.
//
// Used by one thread at a time, with one connection.
class HeadReader {
 public:
  // Returns the next head, or nothing when the peer closed before sending a byte of
  // it. Throws std::runtime_error when the connection ends inside a head or a head is
  // longer than 64 KiB, and the connection's failures.
  std::optional<HttpHead> next(Connection& connection);

  // Consumes up to `max` of the bytes read beyond the last head; returns how many.
  std::size_t takeBuffered(std::size_t max);

 private:
  // Bytes read but not consumed: the unparsed rest after the last head.
  std::string buffer_;
};

}  // namespace com::corvanta::upload::bench
