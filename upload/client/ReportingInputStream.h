#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <span>

#include "upload/client/Clock.h"
#include "upload/client/InputStream.h"

namespace com::corvanta::upload::client {

// Counts the bytes that pass through (read or skipped) and calls onRead() once the
// next deadline is behind the clock. There is no timer: the deadline is tested only
// when data passes, so a report comes with the first read after each interval, and
// a long stall gives one report, not a burst.
//
// Used by one thread at a time; the fields are plain and unguarded.
class ReportingInputStream : public FilterInputStream {
 public:
  // Wraps `in`, reporting every `amount` units of `unit` (the interval is amount × unit
  // in nanoseconds, saturated at the limits of std::int64_t). The first deadline is one
  // interval after the reading of `clock`, which must outlive the stream (the uploader
  // that makes the stream owns it). Throws std::invalid_argument when `in` is null or
  // `unit` is not positive.
  ReportingInputStream(std::unique_ptr<InputStream> in, std::int64_t amount,
                       std::chrono::nanoseconds unit, const Clock& clock);

  // Each returns what the wrapped stream returns and counts what it delivered: a
  // byte, the bytes placed (also 0, which still tests the deadline; not the end of
  // data), the bytes skipped (always, 0 included). A failure of the wrapped stream
  // passes unchanged and counts nothing.
  int read() override;
  std::int64_t read(std::span<std::byte> into) override;
  std::int64_t skip(std::int64_t n) override;

  // Returns the bytes read and skipped through this stream so far.
  std::int64_t readCount() const;

 protected:
  // Called by the count when the deadline has passed, after the next deadline was set.
  virtual void onRead() = 0;

  // The clock of the deadlines, for subclasses that measure time too.
  const Clock& clock() const { return clock_; }

 private:
  // Adds `n` to count, then reports if the deadline lies strictly before now.
  void countBytes(std::int64_t n);

  // Time between two reports, in nanoseconds.
  std::int64_t interval;
  // Clock reading after which the next counted operation reports.
  std::int64_t deadline;
  // Bytes read and skipped so far; starts at 0.
  std::int64_t count;
  // Borrowed: outlives the stream.
  const Clock& clock_;
};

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
                     std::chrono::nanoseconds unit, std::int64_t startTime, const Clock& clock,
                     std::ostream& out);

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
