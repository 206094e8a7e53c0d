/*
 * Holds the default behaviours of InputStream and the two filter layers: FilterInputStream
 * forwards every call to the stream it owns, and BoundedInputStream keeps a byte budget, clipping
 * each read and skip to it and subtracting what actually moved.
 */
#include "upload/client/InputStream.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

namespace com::corvanta::upload::client {

// Reads and discards through a 2048-byte scratch buffer; for example, n = 5000 asks for 2048, 2048
// and then 904 bytes. It stops early at the end of data (-1), and a non-positive n skips nothing.
std::int64_t InputStream::skip(std::int64_t n) {
  std::array<std::byte, 2048> scratch{};
  std::int64_t skipped = 0;
  while (skipped < n) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(n - skipped, static_cast<std::int64_t>(scratch.size())));
    const std::int64_t got = read(std::span(scratch).first(want));
    if (got < 0) break;
    skipped += got;
  }
  return skipped;
}

std::int64_t InputStream::available() { return 0; }

void InputStream::close() {}

FilterInputStream::FilterInputStream(std::unique_ptr<InputStream> in) : in_(std::move(in)) {
  if (!in_) throw std::invalid_argument("no stream to wrap");
}

int FilterInputStream::read() { return in_->read(); }

std::int64_t FilterInputStream::read(std::span<std::byte> into) { return in_->read(into); }

std::int64_t FilterInputStream::skip(std::int64_t n) { return in_->skip(n); }

std::int64_t FilterInputStream::available() { return in_->available(); }

void FilterInputStream::close() { in_->close(); }

BoundedInputStream::BoundedInputStream(std::unique_ptr<InputStream> in, std::int64_t limit)
    : FilterInputStream(std::move(in)), remaining_(limit) {
  if (limit < 0) throw std::invalid_argument("limit must be non-negative");
}

int BoundedInputStream::read() {
  if (remaining_ == 0) return -1;
  const int result = wrapped().read();
  if (result != -1) --remaining_;
  return result;
}

std::int64_t BoundedInputStream::read(std::span<std::byte> into) {
  if (remaining_ == 0) return -1;
  // With 10 bytes of budget left and a 4096-byte span, only the first 10 bytes of the span are
  // offered to the wrapped stream.
  const auto allowed =
      static_cast<std::size_t>(std::min<std::int64_t>(remaining_, std::ssize(into)));
  const std::int64_t got = wrapped().read(into.first(allowed));
  if (got != -1) remaining_ -= got;
  return got;
}

std::int64_t BoundedInputStream::skip(std::int64_t n) {
  // A non-positive n passes through min unchanged, and by the InputStream contract it skips 0, so
  // the budget stays as it was.
  const std::int64_t skipped = wrapped().skip(std::min(n, remaining_));
  remaining_ -= skipped;
  return skipped;
}

std::int64_t BoundedInputStream::available() { return std::min(wrapped().available(), remaining_); }

}  // namespace com::corvanta::upload::client
