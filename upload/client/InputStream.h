#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// The streams that a part's body is made of. The HTTP client reads a chain of them,
// outermost first: the part's progress stream (ReportingInputStream.h), a length limit
// (BoundedInputStream, here) and the file positioned at the part's start
// (FileInputStream, in LocalFile.h). Each layer but the file is a FilterInputStream
// that changes one aspect of the stream it owns.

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

// A stream that owns another and passes every operation on to it unchanged: the base
// of the layers that change one aspect of a stream (a length limit, counting).
//
// Used by one thread at a time, like the stream it wraps.
class FilterInputStream : public InputStream {
 public:
  // Wraps `in`; throws std::invalid_argument when it is null.
  explicit FilterInputStream(std::unique_ptr<InputStream> in);

  // Each returns what the wrapped stream returns and fails as it fails.
  int read() override;
  std::int64_t read(std::span<std::byte> into) override;
  std::int64_t skip(std::int64_t n) override;
  std::int64_t available() override;
  void close() override;

 protected:
  // The wrapped stream, fixed at construction.
  InputStream& wrapped() { return *in_; }

 private:
  // Never null.
  const std::unique_ptr<InputStream> in_;
};

// A length limit: passes on at most a given number of bytes of the wrapped stream and
// then reports the end of data without touching the wrapped stream again. A part's body
// is the file stream behind such a limit, so a part never reads into the next one.
//
// Used by one thread at a time.
class BoundedInputStream final : public FilterInputStream {
 public:
  // Wraps `in` with a budget of `limit` bytes. Throws std::invalid_argument("limit must
  // be non-negative") for a negative limit.
  BoundedInputStream(std::unique_ptr<InputStream> in, std::int64_t limit);

  // Returns -1 when the budget is spent; otherwise what the wrapped stream returns,
  // taking what was read off the budget.
  int read() override;
  // Asks the wrapped stream for at most the budget; -1 when the budget is spent.
  std::int64_t read(std::span<std::byte> into) override;
  // Skips at most the budget in the wrapped stream; returns what was really skipped.
  std::int64_t skip(std::int64_t n) override;
  // Returns the wrapped stream's estimate, at most the budget.
  std::int64_t available() override;

 private:
  // The bytes still allowed through; never negative.
  std::int64_t remaining_;
};

}  // namespace com::corvanta::upload::client
