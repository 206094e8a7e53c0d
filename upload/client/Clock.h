#pragma once

#include <cstdint>

namespace com::corvanta::upload::client {

// A monotonic clock in nanoseconds, for progress deadlines and average rates.
//
// Abstract so tests can control time exactly; the real implementation is
// MonotonicClock. Implementations must be safe to read from any thread.
class Clock {
 public:
  virtual ~Clock() = default;

  // Returns the present reading in nanoseconds. Only differences between readings
  // mean anything; readings never decrease. Never fails.
  virtual std::int64_t nanoTime() const = 0;
};

}  // namespace com::corvanta::upload::client
