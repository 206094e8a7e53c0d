#pragma once

#include <cstdint>
#include <limits>

// Signed 64-bit arithmetic that stops at the limits of std::int64_t instead of
// overflowing: a byte count in a large unit, a progress interval and a deadline
// saturate, so a huge value means "as much as can be held" (for a deadline: never)
// rather than wrapping around to the other sign. Free functions without state.

namespace com::corvanta::upload::client::utils {

// Returns a * b, or the limit on the side of the exact product when it does not fit.
inline std::int64_t multiplySaturated(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) {
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                              : std::numeric_limits<std::int64_t>::max();
  }
  return product;
}

// Returns a + b, or the limit on the side of the exact sum when it does not fit.
inline std::int64_t addSaturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b < 0 ? std::numeric_limits<std::int64_t>::min()
                 : std::numeric_limits<std::int64_t>::max();
  }
  return sum;
}

}  // namespace com::corvanta::upload::client::utils
