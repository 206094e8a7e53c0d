#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace com::corvanta::upload::bench
