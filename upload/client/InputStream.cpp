#include "upload/client/InputStream.h"

#include <algorithm>
#include <array>

namespace com::corvanta::upload::client {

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

}  // namespace com::corvanta::upload::client
