#include "upload/client/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/support/MeasuredFile.h"
#include "tests/support/TempDir.h"

namespace com::corvanta::upload::client {
namespace {

std::string asText(std::span<const std::byte> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

class FileInputStreamTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_, std::ios::binary) << "0123456789"; }

  test::TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "ten.bin";
};

TEST_F(FileInputStreamTest, ReadsFromThePositionToTheEnd) {
  auto stream = test::openMeasuredNow(path_);
  stream->position(3);
  std::array<std::byte, 4> buffer{};
  EXPECT_EQ(stream->read(buffer), 4);
  EXPECT_EQ(asText(buffer), "3456");
  EXPECT_EQ(stream->read(), '7');
  EXPECT_EQ(stream->available(), 2);
  EXPECT_EQ(stream->skip(5), 2);
  EXPECT_EQ(stream->read(buffer), -1);
  EXPECT_EQ(stream->read(), -1);
  EXPECT_EQ(stream->read(std::span(buffer).first(0)), 0);
}

TEST_F(FileInputStreamTest, PositionPastTheEndGivesTheEndOfData) {
  auto stream = test::openMeasuredNow(path_);
  stream->position(25);
  std::array<std::byte, 4> buffer{};
  EXPECT_EQ(stream->read(buffer), -1);
  EXPECT_EQ(stream->available(), 0);
  EXPECT_EQ(stream->skip(3), 0);
  EXPECT_THROW(stream->position(-1), std::invalid_argument);
}

TEST_F(FileInputStreamTest, OpeningAFifoNeverWaitsForAWriter) {
  const auto fifo = dir_.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto stream = test::openMeasuredNow(fifo);
  EXPECT_EQ(stream->state().kind, S_IFIFO);
  EXPECT_EQ(test::openMeasuredNow(path_)->state().size, 10);
}

TEST_F(FileInputStreamTest, CloseReleasesTheFile) {
  auto stream = test::openMeasuredNow(path_);
  stream->close();
  stream->close();
  EXPECT_THROW(stream->read(), std::system_error);
  EXPECT_THROW(stream->position(0), std::system_error);
}

// The stream reads the file in blocks and hands out small chunks; whatever mix of reads,
// skips and repositioning a caller makes, it must see the file's bytes in order, across
// block boundaries, and the right count of bytes still available.
TEST(FileInputStreamBlocksTest, ChunksAcrossBlocksAreTheFilesBytes) {
  constexpr std::int64_t kBlock = FileInputStream::kBlockSize;
  constexpr std::int64_t kSize = 2 * kBlock + kBlock / 2 + 123;
  std::string content(kSize, '\0');
  for (std::int64_t i = 0; i < kSize; ++i) content[i] = static_cast<char>((i * 31 + 7) % 251);
  test::TempDir dir;
  const auto path = dir.path() / "blocks.bin";
  std::ofstream(path, std::ios::binary) << content;

  enum class Op { kRead, kSkip, kPosition };
  struct Step {
    Op op;
    std::int64_t amount;
  };
  const std::vector<std::vector<Step>> scripts = {
      // 4096-byte chunks from a start inside the first block to the end of the file.
      {{Op::kPosition, 1000}, {Op::kRead, 4096}, {Op::kRead, kSize}},
      // Chunks that straddle the first block boundary, a skip inside the buffered
      // block and one that leaves it.
      {{Op::kRead, kBlock - 10},
       {Op::kRead, 4096},
       {Op::kSkip, 100},
       {Op::kRead, 1},
       {Op::kSkip, kBlock},
       {Op::kRead, 4096}},
      // A read of a whole block or more bypasses the buffer; then small reads again.
      {{Op::kRead, 5},
       {Op::kRead, kBlock + 7},
       {Op::kRead, 4096},
       {Op::kPosition, 3},
       {Op::kRead, 4096}},
      // Repositioning backwards and forwards while bytes are buffered.
      {{Op::kRead, 4096},
       {Op::kPosition, 2 * kBlock + 5},
       {Op::kRead, 4096},
       {Op::kPosition, 17},
       {Op::kRead, 4096},
       {Op::kSkip, kSize},
       {Op::kRead, 10}},
  };
  for (std::size_t s = 0; s < scripts.size(); ++s) {
    auto stream = test::openMeasuredNow(path);
    std::int64_t at = 0;
    for (const Step& step : scripts[s]) {
      SCOPED_TRACE("script " + std::to_string(s) + " at " + std::to_string(at));
      if (step.op == Op::kPosition) {
        stream->position(step.amount);
        at = step.amount;
      } else if (step.op == Op::kSkip) {
        const std::int64_t expected = std::min(step.amount, kSize - at);
        ASSERT_EQ(stream->skip(step.amount), expected);
        at += expected;
      } else {
        // Small reads may come back short at a block's end: read until the amount is
        // complete or the file ends.
        std::vector<std::byte> got(static_cast<std::size_t>(step.amount));
        std::int64_t filled = 0;
        while (filled < step.amount) {
          const std::int64_t n = stream->read(std::span(got).subspan(filled));
          if (n == -1) break;
          ASSERT_GT(n, 0);
          filled += n;
        }
        ASSERT_EQ(filled, std::min(step.amount, kSize - at));
        ASSERT_EQ(asText(std::span(got).first(filled)), content.substr(at, filled));
        at += filled;
      }
      ASSERT_EQ(stream->available(), kSize - at);
    }
  }
}

// Times past April 2262 no longer fit into 64 bits as nanoseconds since the epoch; the
// state keeps seconds and nanoseconds apart, so they are read and compared exactly.
TEST_F(FileInputStreamTest, ModificationTimesIn2400AreReadAndCompared) {
  // 2400-01-01T00:00:00Z, plus one nanosecond.
  constexpr std::int64_t k2400 = 13569465600;
  const std::array<timespec, 2> times = {timespec{k2400, 1}, timespec{k2400, 1}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times.data(), 0), 0);
  const FileState measured = FileState::of(path_);
  EXPECT_EQ(measured.modified.seconds, k2400);
  EXPECT_EQ(measured.modified.nanoseconds, 1);
  EXPECT_EQ(measured.changeTo(test::openMeasuredNow(path_)->state()), std::nullopt);

  const std::array<timespec, 2> later = {timespec{k2400, 2}, timespec{k2400, 2}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), later.data(), 0), 0);
  EXPECT_EQ(measured.changeTo(FileState::of(path_)), "was modified");
}

// Files under /sys report a size of a page whatever they hold: their data ends before
// that size, which must fail, naming the file, rather than pass for the end of a part.
TEST(FileInputStreamSysfsTest, EndBeforeTheMeasuredSizeNamesTheFile) {
  for (const std::filesystem::path path :
       {"/sys/kernel/profiling", "/sys/kernel/uevent_seqnum", "/sys/power/state"}) {
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) continue;
    const FileState measured = FileState::of(path);
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty() || static_cast<std::int64_t>(text.size()) >= measured.size) continue;

    FileInputStream stream(path, measured, "sys-file");
    std::array<std::byte, 256> buffer{};
    try {
      while (stream.read(buffer) != -1) {
      }
      FAIL() << "the data of " << path << " ended before its size without a failure";
    } catch (const UnsendableFile& e) {
      EXPECT_EQ(std::string(e.what()), "sys-file holds only " + std::to_string(text.size()) +
                                           " of the " + std::to_string(measured.size) +
                                           " bytes that its size says");
    }
    return;
  }
  GTEST_SKIP() << "no readable file under /sys that holds less than its size";
}

TEST_F(FileInputStreamTest, MissingFileFailsToOpen) {
  try {
    auto stream = test::openMeasuredNow(dir_.path() / "missing.bin");
    FAIL() << "a missing file was opened";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client
