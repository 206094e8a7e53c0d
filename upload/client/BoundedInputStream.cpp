/*
 * Clamps each read and skip to remaining_ before calling the wrapped stream, then subtracts the
 * count it really returns; at zero, reads return -1 without touching it.
 */
#include "upload/client/BoundedInputStream.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace com::corvanta::upload::client {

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
  // With 10 bytes left and a 4096-byte span, only the first 10 bytes are offered, so the wrapped
  // stream cannot read past the limit.
  const auto allowed =
      static_cast<std::size_t>(std::min<std::int64_t>(remaining_, std::ssize(into)));
  const std::int64_t got = wrapped().read(into.first(allowed));
  if (got != -1) remaining_ -= got;
  return got;
}

std::int64_t BoundedInputStream::skip(std::int64_t n) {
  const std::int64_t skipped = wrapped().skip(std::min(n, remaining_));
  remaining_ -= skipped;
  return skipped;
}

std::int64_t BoundedInputStream::available() { return std::min(wrapped().available(), remaining_); }

}  // namespace com::corvanta::upload::client
