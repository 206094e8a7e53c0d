#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "upload/client/InputStream.h"

namespace com::corvanta::upload::test {

// A stream of made-up bytes (byte i is byteAt(i)) that records how it is used and can
// be told to fail, for tests of what sits on top of a body stream. The log outlives
// the stream, which usually ends up owned by the code under test.
//
// Used by one thread at a time; read the log after the stream has been used.
class PatternInputStream final : public client::InputStream {
 public:
  struct Log {
    // The size of every read(span) request, in order.
    std::vector<std::int64_t> reads;
    int singleByteReads = 0;
    int closes = 0;
    // Bytes handed out, read or skipped.
    std::int64_t position = 0;
  };
  struct Script {
    // A stream of `length` bytes that never fails.
    explicit Script(std::int64_t length) : length(length) {}
    // The same, but reads fail with EIO once `at` bytes have been handed out.
    Script withReadFailureAt(std::int64_t at) const {
      Script failing = *this;
      failing.readFailsAt = at;
      return failing;
    }
    // The same, but close() fails with EIO (after counting the close).
    Script withCloseFailure() const {
      Script failing = *this;
      failing.closeFails = true;
      return failing;
    }

    std::int64_t length;
    std::optional<std::int64_t> readFailsAt;
    bool closeFails = false;
  };

  PatternInputStream(Script script, std::shared_ptr<Log> log);

  // The byte at `offset` of every pattern stream.
  static std::byte byteAt(std::int64_t offset);
  // Bytes [from, from + count) of the pattern as text, to compare with what arrived.
  static std::string text(std::int64_t from, std::int64_t count);

  int read() override;
  std::int64_t read(std::span<std::byte> into) override;
  std::int64_t skip(std::int64_t n) override;
  std::int64_t available() override;
  void close() override;

 private:
  void failIfScripted() const;

  const Script script_;
  const std::shared_ptr<Log> log_;
};

}  // namespace com::corvanta::upload::test
