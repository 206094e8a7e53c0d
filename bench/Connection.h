#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "bench/SourceFile.h"

namespace com::corvanta::upload::bench {

// One end of an established HTTP/1.1 connection, plain or TLS, as the sink and the
// reference senders use it.
//
// Abstract so that the same request and response handling runs over both transports.
// Used by one thread at a time.
class Connection {
 public:
  Connection() = default;
  virtual ~Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reads what has arrived, up to into.size() bytes; returns the count, 0 when the peer
  // has closed. Throws std::system_error or std::runtime_error on a broken connection.
  virtual std::size_t read(std::span<char> into) = 0;

  // Receives and drops up to `n` bytes (n > 0); returns how many, 0 when the peer has
  // closed. Fails as read() does.
  virtual std::size_t discard(std::size_t n) = 0;

  // Writes all of `bytes`. Fails as read() does.
  virtual void write(std::string_view bytes) = 0;

  // Writes `length` bytes of `file` from `offset` in the cheapest way the transport
  // has. Fails as read() does.
  virtual void send(const SourceFile& file, std::int64_t offset, std::int64_t length) = 0;

  // Pushes out anything the transport still holds back. Fails as read() does.
  virtual void flush() {}
};

}  // namespace com::corvanta::upload::bench
