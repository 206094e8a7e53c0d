#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "bench/Connection.h"
#include "bench/HttpHead.h"

namespace com::corvanta::upload::bench {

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
