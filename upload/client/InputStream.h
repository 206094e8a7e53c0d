#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace com::corvanta::upload::client {

// A source of bytes read front to back: the interface of a part's body, through which
// the HTTP client pulls the bytes of a file range.
//
// Abstract so that bodies can be layered (file, length limit, progress) and so that
// tests can feed their own bytes. A stream is used by one thread at a time.
class InputStream {
 public:
  InputStream() = default;
  virtual ~InputStream() = default;
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Returns the next byte (0 to 255), or -1 at the end of data. Fails with the
  // source's error, such as std::system_error for an input/output failure.
  virtual int read() = 0;

  // Reads up to into.size() bytes into the front of `into`; returns how many were
  // placed (possibly 0, always when `into` is empty), or -1 at the end of data.
  // Fails as read() does.
  virtual std::int64_t read(std::span<std::byte> into) = 0;

  // Skips up to `n` bytes; returns how many were skipped, 0 when n <= 0 or at the end
  // of data. This default reads and discards. Fails as read() does.
  virtual std::int64_t skip(std::int64_t n);

  // Returns an estimate of the bytes that can be read without blocking; 0 here.
  virtual std::int64_t available();

  // Releases what the stream holds; nothing here. Fails with the source's error.
  virtual void close();
};

}  // namespace com::corvanta::upload::client
