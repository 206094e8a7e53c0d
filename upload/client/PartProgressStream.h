#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>

#include "upload/client/ReportingInputStream.h"

namespace com::corvanta::upload::client {

// The progress stream of one part's body: while the HTTP client reads it, it prints
// "\t\t<bytes> @ <rate>/s" at the first read after each interval, and once more when
// the body is closed. Sizes and rates are byte-size text ("1.5kb"); the rate is the
// average since the body was made, in whole seconds.
//
// Used by one thread at a time: the one executing the part's request.
class PartProgressStream final : public ReportingInputStream {
 public:
  // Wraps `in` as ReportingInputStream does; `startTime` is the clock reading from
  // which the average rate is measured, and the lines go to `out`, which must outlive
  // the stream. Throws std::invalid_argument as ReportingInputStream does.
  PartProgressStream(std::unique_ptr<InputStream> in, std::int64_t amount,
                     std::chrono::nanoseconds unit, std::int64_t startTime,
                     std::shared_ptr<const Clock> clock, std::ostream& out);

  // Closes the wrapped stream, then prints one progress line. When the wrapped close
  // fails, its failure passes on and nothing is printed.
  void close() override;

 protected:
  // Prints one progress line.
  void onRead() override;

 private:
  // Prints the bytes counted and the average rate since startTime, then flushes.
  void logProgress();

  // Clock reading when the body was made.
  const std::int64_t startTime;
  std::ostream& out_;
};

}  // namespace com::corvanta::upload::client
