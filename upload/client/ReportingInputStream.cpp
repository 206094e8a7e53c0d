#include "upload/client/ReportingInputStream.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "upload/client/utils/ByteSizeValue.h"
#include "upload/client/utils/SaturatingArithmetic.h"

namespace com::corvanta::upload::client {
namespace {

// Intervals and deadlines saturate: a huge interval means "never", not a deadline in the past.
using utils::addSaturated;
using utils::multiplySaturated;

std::int64_t intervalOf(std::int64_t amount, std::chrono::nanoseconds unit) {
  if (unit.count() <= 0) throw std::invalid_argument("time unit must be positive");
  return multiplySaturated(amount, unit.count());
}

}  // namespace

ReportingInputStream::ReportingInputStream(std::unique_ptr<InputStream> in, std::int64_t amount,
                                           std::chrono::nanoseconds unit, const Clock& clock)
    : FilterInputStream(std::move(in)),
      interval(intervalOf(amount, unit)),
      deadline(addSaturated(clock.nanoTime(), interval)),
      count(0),
      clock_(clock) {}

int ReportingInputStream::read() {
  const int result = wrapped().read();
  if (result != -1) countBytes(1);
  return result;
}

std::int64_t ReportingInputStream::read(std::span<std::byte> into) {
  const std::int64_t got = wrapped().read(into);
  if (got != -1) countBytes(got);
  return got;
}

std::int64_t ReportingInputStream::skip(std::int64_t n) {
  const std::int64_t skipped = wrapped().skip(n);
  countBytes(skipped);
  return skipped;
}

std::int64_t ReportingInputStream::readCount() const { return count; }

void ReportingInputStream::countBytes(std::int64_t n) {
  count += n;
  const std::int64_t now = clock_.nanoTime();
  if (deadline < now) {
    // The next deadline counts from this test, not from the missed one.
    deadline = addSaturated(now, interval);
    onRead();
  }
}

using utils::ByteSizeValue;

PartProgressStream::PartProgressStream(std::unique_ptr<InputStream> in, std::int64_t amount,
                                       std::chrono::nanoseconds unit, std::int64_t startTime,
                                       const Clock& clock, std::ostream& out)
    : ReportingInputStream(std::move(in), amount, unit, clock), startTime(startTime), out_(out) {}

void PartProgressStream::close() {
  ReportingInputStream::close();
  logProgress();
}

void PartProgressStream::onRead() { logProgress(); }

void PartProgressStream::logProgress() {
  const std::int64_t total = readCount();
  // Unsigned arithmetic keeps a clock that wrapped from being undefined behaviour.
  const auto elapsed = static_cast<std::int64_t>(static_cast<std::uint64_t>(clock().nanoTime()) -
                                                 static_cast<std::uint64_t>(startTime));
  const std::int64_t seconds = elapsed / 1'000'000'000;
  // Within the first second the whole count is the rate; no division by zero.
  const std::int64_t rate = seconds >= 1 ? total / seconds : total;
  out_ << "\t\t" + ByteSizeValue(total).toString() + " @ " + ByteSizeValue(rate).toString() +
              "/s\n";
  out_.flush();
}

}  // namespace com::corvanta::upload::client
