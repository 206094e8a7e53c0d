#pragma once

#include <cstdint>

#include "upload/client/Clock.h"

namespace com::corvanta::upload::client {

// The platform's monotonic clock (std::chrono::steady_clock). Stateless; safe to
// read from any thread.
class MonotonicClock final : public Clock {
 public:
  // Returns the steady clock's reading in nanoseconds.
  std::int64_t nanoTime() const override;
};

}  // namespace com::corvanta::upload::client
