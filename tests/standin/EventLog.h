#pragma once

#include <mutex>
#include <ostream>
#include <string_view>

namespace com::corvanta::upload::standin {

// The stand-in service's log: one line per upload, part and finish.
//
// Thread-safe: the gRPC and HTTP threads write to it at the same time, and every
// line comes out whole.
class EventLog {
 public:
  // Writes to out, or nowhere when out is null; out must outlive the log.
  explicit EventLog(std::ostream* out) : out_(out) {}

  // Writes line and a line end, and flushes. Never fails.
  void write(std::string_view line);

 private:
  std::mutex mutex_;
  // Guarded by mutex_ while a line is written.
  std::ostream* const out_;
};

}  // namespace com::corvanta::upload::standin
