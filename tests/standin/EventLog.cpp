/*
 * Writes each line whole and flushed under the lock, or drops it without a stream.
 */
#include "tests/standin/EventLog.h"

namespace com::corvanta::upload::standin {

void EventLog::write(std::string_view line) {
  if (out_ == nullptr) return;
  std::lock_guard lock(mutex_);
  *out_ << line << '\n' << std::flush;
}

}  // namespace com::corvanta::upload::standin
