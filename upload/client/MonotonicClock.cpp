/*
 * Gives the steady clock's current reading as a signed 64-bit count of nanoseconds.
 */
#include "upload/client/MonotonicClock.h"

#include <chrono>

namespace com::corvanta::upload::client {

std::int64_t MonotonicClock::nanoTime() const {
  const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
  // The epoch is the steady clock's own, so only differences between two readings mean anything.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
}

}  // namespace com::corvanta::upload::client
