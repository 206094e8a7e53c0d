/*
 * Serves the fixed pattern of byteAt up to the scripted length. The read position and usage counts
 * live in the shared Log, not in the stream, so a test can inspect them after the code under test
 * has destroyed the stream. Both read overloads check the scripted failure first. read(span)
 * shortens a read so that it stops exactly at the failure offset, and the next read then throws.
 */
#include "tests/support/PatternInputStream.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::test {

PatternInputStream::PatternInputStream(Script script, std::shared_ptr<Log> log)
    : script_(std::move(script)), log_(std::move(log)) {}

// For example, offset 250 gives 250 and offset 251 gives 0 again.
std::byte PatternInputStream::byteAt(std::int64_t offset) {
  // A period of 251 (prime) never lines up with power-of-two chunk sizes, so a chunk
  // sent twice or skipped shows.
  return static_cast<std::byte>(offset % 251);
}

std::string PatternInputStream::text(std::int64_t from, std::int64_t count) {
  std::string out(static_cast<std::size_t>(count), '\0');
  for (std::int64_t i = 0; i < count; ++i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>(byteAt(from + i));
  }
  return out;
}

void PatternInputStream::failIfScripted() const {
  if (script_.readFailsAt && log_->position >= *script_.readFailsAt) {
    throw std::system_error(EIO, std::generic_category(), "scripted read failure");
  }
}

int PatternInputStream::read() {
  ++log_->singleByteReads;
  failIfScripted();
  if (log_->position >= script_.length) return -1;
  return static_cast<int>(byteAt(log_->position++));
}

std::int64_t PatternInputStream::read(std::span<std::byte> into) {
  log_->reads.push_back(std::ssize(into));
  failIfScripted();
  if (into.empty()) return 0;
  if (log_->position >= script_.length) return -1;
  std::int64_t n = std::min<std::int64_t>(std::ssize(into), script_.length - log_->position);
  // With length 10 and readFailsAt 4, an 8-byte read returns 4, and the following read throws EIO.
  if (script_.readFailsAt) n = std::min(n, *script_.readFailsAt - log_->position);
  for (std::int64_t i = 0; i < n; ++i) {
    into[static_cast<std::size_t>(i)] = byteAt(log_->position + i);
  }
  log_->position += n;
  return n;
}

// Never fails and is not logged: a negative n skips nothing, and a skip past the end skips only
// what remains.
std::int64_t PatternInputStream::skip(std::int64_t n) {
  const std::int64_t step = std::clamp<std::int64_t>(n, 0, script_.length - log_->position);
  log_->position += step;
  return step;
}

std::int64_t PatternInputStream::available() { return script_.length - log_->position; }

void PatternInputStream::close() {
  ++log_->closes;
  if (script_.closeFails) {
    throw std::system_error(EIO, std::generic_category(), "scripted close failure");
  }
}

}  // namespace com::corvanta::upload::test
