/*
 * Tests BoundedInputStream, which passes on at most a byte budget from a wrapped
 * PatternInputStream. The wrapped stream shares a Log with the test, so each test can check what
 * reached it: the length asked of each bulk read, single-byte reads, the position after skips, and
 * closes.
 */
#include "upload/client/InputStream.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/support/PatternInputStream.h"

namespace com::corvanta::upload::client {
namespace {

using test::PatternInputStream;

// log is declared before stream so that it is already built when stream's initializer passes it to
// the PatternInputStream.
struct Bounded {
  std::shared_ptr<PatternInputStream::Log> log = std::make_shared<PatternInputStream::Log>();
  BoundedInputStream stream;

  Bounded(std::int64_t length, std::int64_t limit)
      : stream(std::make_unique<PatternInputStream>(PatternInputStream::Script(length), log),
               limit) {}
};

TEST(BoundedInputStreamTest, PassesOnAtMostTheBudget) {
  Bounded b(100, 10);
  std::array<std::byte, 64> buffer{};
  EXPECT_EQ(b.stream.read(std::span(buffer).first(4)), 4);
  EXPECT_EQ(b.stream.read(), static_cast<int>(PatternInputStream::byteAt(4)));
  EXPECT_EQ(b.stream.available(), 5);
  // The wrapped stream is asked for the budget, not for the whole buffer.
  EXPECT_EQ(b.stream.read(buffer), 5);
  // The second read asks for 5 (limit 10, minus 4, minus the single byte), not the buffer's 64.
  EXPECT_EQ(b.log->reads, (std::vector<std::int64_t>{4, 5}));
  // A spent budget is the end of data, without asking the wrapped stream again.
  EXPECT_EQ(b.stream.read(buffer), -1);
  EXPECT_EQ(b.stream.read(), -1);
  EXPECT_EQ(b.log->reads.size(), 2u);
  // Only the single-byte read at the start reached the wrapped stream; the read of -1 after it did
  // not.
  EXPECT_EQ(b.log->singleByteReads, 1);
  b.stream.close();
  EXPECT_EQ(b.log->closes, 1);
}

TEST(BoundedInputStreamTest, EndOfTheWrappedStreamComesFirst) {
  Bounded b(3, 10);
  std::array<std::byte, 8> buffer{};
  EXPECT_EQ(b.stream.read(buffer), 3);
  EXPECT_EQ(b.stream.read(buffer), -1);
  EXPECT_EQ(b.stream.read(), -1);
}

TEST(BoundedInputStreamTest, SkipsWithinTheBudget) {
  Bounded b(100, 10);
  EXPECT_EQ(b.stream.skip(4), 4);
  // Only 6 bytes of the budget remain, so a skip of 50 gives 6, and the wrapped stream's position
  // stops at the limit of 10.
  EXPECT_EQ(b.stream.skip(50), 6);
  EXPECT_EQ(b.stream.skip(1), 0);
  EXPECT_EQ(b.log->position, 10);
}

TEST(BoundedInputStreamTest, NegativeLimitIsRefused) {
  try {
    Bounded b(1, -1);
    FAIL() << "a negative limit was taken";
  } catch (const std::invalid_argument& e) {
    // The limit is checked when the stream is built, before anything is read.
    EXPECT_STREQ(e.what(), "limit must be non-negative");
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client
