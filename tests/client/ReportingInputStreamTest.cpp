/*
 * Tests PartProgressStream, which counts the bytes read or skipped through a wrapped stream and
 * prints a tab-indented "total @ rate" line to an ostream. A line is printed at the first counted
 * operation strictly after a deadline, and again on close. The fixture drives time with a
 * ManualClock and collects output in a string stream that each check empties. Sizes use units of
 * 1024 and keep one decimal, truncated, as 1600 bytes gives "1.5kb".
 */
#include "upload/client/ReportingInputStream.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/ManualClock.h"
#include "tests/support/PatternInputStream.h"

namespace com::corvanta::upload::client {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::PatternInputStream;

class PartProgressStreamTest : public ::testing::Test {
 protected:
  // The start time is the clock's reading now, so the first deadline falls 30 s after make.
  std::unique_ptr<PartProgressStream> make(PatternInputStream::Script script) {
    return std::make_unique<PartProgressStream>(std::make_unique<PatternInputStream>(script, log_),
                                                30, 1s, clock_.nanoTime(), clock_, out_);
  }

  // Reads `n` bytes and returns the lines printed by that read.
  std::string readAndTakeLines(PartProgressStream& stream, std::size_t n) {
    std::vector<std::byte> buffer(n);
    stream.read(buffer);
    return takeLines();
  }

  std::string takeLines() {
    std::string lines = out_.str();
    // Emptying the buffer makes each check see only the lines printed since the previous one.
    out_.str("");
    return lines;
  }

  // An arbitrary start, so that readings are not mistaken for durations.
  ManualClock clock_{5'000'000'000'000};
  std::shared_ptr<PatternInputStream::Log> log_ = std::make_shared<PatternInputStream::Log>();
  std::ostringstream out_;
};

TEST_F(PartProgressStreamTest, ReportsAtTheFirstReadStrictlyAfterEachDeadline) {
  auto stream = make(PatternInputStream::Script(1'000'000));
  clock_.advance(10s);
  EXPECT_EQ(readAndTakeLines(*stream, 100), "");
  clock_.advance(20s);  // exactly at the deadline
  EXPECT_EQ(readAndTakeLines(*stream, 100), "");
  clock_.advance(1ns);
  // 300 bytes over 30 s and 1 ns gives a whole rate of 10b/s.
  EXPECT_EQ(readAndTakeLines(*stream, 100), "\t\t300b @ 10b/s\n");
  EXPECT_EQ(readAndTakeLines(*stream, 100), "");
  // The next deadline is 30 s after the read that reported, not after the old deadline.
  clock_.advance(30s);
  EXPECT_EQ(readAndTakeLines(*stream, 100), "");
  clock_.advance(1ns);
  EXPECT_EQ(readAndTakeLines(*stream, 100), "\t\t600b @ 10b/s\n");
  // A long stall gives one line, not one per missed interval.
  clock_.advance(300s);
  // 1600 bytes over 360 s gives "1.5kb" at 4b/s.
  EXPECT_EQ(readAndTakeLines(*stream, 1000), "\t\t1.5kb @ 4b/s\n");
  EXPECT_EQ(readAndTakeLines(*stream, 1000), "");
}

TEST_F(PartProgressStreamTest, EveryCountedOperationTestsTheDeadlineButTheEndOfDataDoesNot) {
  auto stream = make(PatternInputStream::Script(10));
  clock_.advance(31s);
  // A read of zero bytes still tests the deadline.
  EXPECT_EQ(readAndTakeLines(*stream, 0), "\t\t0b @ 0b/s\n");
  clock_.advance(31s);
  EXPECT_EQ(stream->read(), static_cast<int>(PatternInputStream::byteAt(0)));
  // 1 byte over 62 s is a whole rate of 0b/s.
  EXPECT_EQ(takeLines(), "\t\t1b @ 0b/s\n");
  clock_.advance(31s);
  EXPECT_EQ(stream->skip(4), 4);
  EXPECT_EQ(takeLines(), "\t\t5b @ 0b/s\n");
  clock_.advance(31s);
  EXPECT_EQ(stream->skip(0), 0);
  EXPECT_EQ(takeLines(), "\t\t5b @ 0b/s\n");
  // Only the 5 remaining bytes are read, and no deadline has passed since the last line.
  EXPECT_EQ(readAndTakeLines(*stream, 10), "");
  EXPECT_EQ(stream->readCount(), 10);
  clock_.advance(31s);
  EXPECT_EQ(readAndTakeLines(*stream, 10), "");
  // Returning the end of data prints nothing, though the deadline has passed.
  EXPECT_EQ(stream->read(), -1);
  EXPECT_EQ(takeLines(), "");
}

TEST_F(PartProgressStreamTest, CloseClosesTheWrappedStreamThenPrintsTheTotalAndRate) {
  struct Case {
    std::int64_t bytes;
    std::chrono::nanoseconds elapsed;
    std::string line;
  };
  // Rates divide by whole seconds; under one second the whole count stands as the rate, so 0 s
  // does not divide by zero.
  const std::vector<Case> cases = {
      {0, 0s, "\t\t0b @ 0b/s\n"},
      {1536, 0s, "\t\t1.5kb @ 1.5kb/s\n"},
      {1536, 999ms, "\t\t1.5kb @ 1.5kb/s\n"},  // within the first second: the whole count
      {4096, 1s, "\t\t4kb @ 4kb/s\n"},
      {3000000, 30s, "\t\t2.8mb @ 97.6kb/s\n"},
      {10485760, 45s, "\t\t10mb @ 227.5kb/s\n"},
      {104857600, 95s, "\t\t100mb @ 1mb/s\n"},
  };
  for (const auto& c : cases) {
    *log_ = {};
    auto stream = make(PatternInputStream::Script(c.bytes));
    EXPECT_EQ(stream->skip(c.bytes), c.bytes);
    clock_.advance(c.elapsed);
    stream->close();
    EXPECT_EQ(log_->closes, 1);
    EXPECT_EQ(takeLines(), c.line) << c.bytes;
  }
}

TEST_F(PartProgressStreamTest, FailedCloseLeavesNoLine) {
  auto stream = make(PatternInputStream::Script(10).withCloseFailure());
  // The close failure propagates and no total is printed.
  EXPECT_THROW(stream->close(), std::system_error);
  EXPECT_EQ(log_->closes, 1);
  EXPECT_EQ(takeLines(), "");
}

TEST_F(PartProgressStreamTest, FailedReadIsNotCounted) {
  auto stream = make(PatternInputStream::Script(100).withReadFailureAt(0));
  clock_.advance(31s);
  std::array<std::byte, 8> buffer{};
  // The failed read adds nothing to the count and prints no line, though the deadline has passed.
  EXPECT_THROW(stream->read(buffer), std::system_error);
  EXPECT_EQ(stream->readCount(), 0);
  EXPECT_EQ(takeLines(), "");
}

TEST_F(PartProgressStreamTest, IntervalSaturatesInsteadOfWrapping) {
  PartProgressStream stream(
      std::make_unique<PatternInputStream>(PatternInputStream::Script(10), log_),
      std::numeric_limits<std::int64_t>::max(), 1h, clock_.nanoTime(), clock_, out_);
  // Even after a hundred years the saturated deadline is not reached, so the read prints nothing.
  clock_.advance(24h * 365 * 100);
  EXPECT_EQ(readAndTakeLines(stream, 10), "");
}

}  // namespace
}  // namespace com::corvanta::upload::client
