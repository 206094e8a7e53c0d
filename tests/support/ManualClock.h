#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "upload/client/Clock.h"

namespace com::corvanta::upload::test {

// A clock that only moves when the test moves it, so deadlines and rates can be
// checked exactly, without sleeping. Safe to read and move from any thread.
class ManualClock final : public client::Clock {
 public:
  explicit ManualClock(std::int64_t start = 0) : now_(start) {}

  std::int64_t nanoTime() const override { return now_.load(); }

  // Moves the clock forward by `step` (backward when negative).
  void advance(std::chrono::nanoseconds step) { now_ += step.count(); }

 private:
  std::atomic<std::int64_t> now_;
};

}  // namespace com::corvanta::upload::test
