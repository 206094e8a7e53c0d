#include "upload/client/PartProgressStream.h"

#include <string>
#include <utility>

#include "upload/client/utils/ByteSizeValue.h"

namespace com::corvanta::upload::client {

using utils::ByteSizeValue;

PartProgressStream::PartProgressStream(std::unique_ptr<InputStream> in, std::int64_t amount,
                                       std::chrono::nanoseconds unit, std::int64_t startTime,
                                       std::shared_ptr<const Clock> clock, std::ostream& out)
    : ReportingInputStream(std::move(in), amount, unit, std::move(clock)),
      startTime(startTime),
      out_(out) {}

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
