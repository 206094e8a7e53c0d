#pragma once

#include <chrono>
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

// The platform's monotonic clock (std::chrono::steady_clock). Stateless; safe to read
// from any thread.
class MonotonicClock final : public Clock {
 public:
  std::int64_t nanoTime() const override {
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
  }
};

}  // namespace com::corvanta::upload::client
