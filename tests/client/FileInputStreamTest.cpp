/*
 * Tests FileInputStream on a file of ten digits that is written before each test. The cases cover
 * reading from a set position, positions past the end, closing twice and a missing file. Reads
 * return -1 at the end of data and 0 for an empty buffer, even at the end.
 */
#include "upload/client/FileInputStream.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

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

// Position 3 and four bytes give "3456", and one byte gives '7'. That leaves 2 bytes, so skip(5)
// skips only 2, and every later read gives -1.
TEST_F(FileInputStreamTest, ReadsFromThePositionToTheEnd) {
  FileInputStream stream(path_);
  stream.position(3);
  std::array<std::byte, 4> buffer{};
  EXPECT_EQ(stream.read(buffer), 4);
  EXPECT_EQ(asText(buffer), "3456");
  EXPECT_EQ(stream.read(), '7');
  EXPECT_EQ(stream.available(), 2);
  EXPECT_EQ(stream.skip(5), 2);
  EXPECT_EQ(stream.read(buffer), -1);
  EXPECT_EQ(stream.read(), -1);
  EXPECT_EQ(stream.read(std::span(buffer).first(0)), 0);
}

// A position past the end is accepted and behaves as the end of data, while a negative position
// throws.
TEST_F(FileInputStreamTest, PositionPastTheEndGivesTheEndOfData) {
  FileInputStream stream(path_);
  stream.position(25);
  std::array<std::byte, 4> buffer{};
  EXPECT_EQ(stream.read(buffer), -1);
  EXPECT_EQ(stream.available(), 0);
  EXPECT_EQ(stream.skip(3), 0);
  EXPECT_THROW(stream.position(-1), std::invalid_argument);
}

// A second close does nothing; any use after close throws system_error.
TEST_F(FileInputStreamTest, CloseReleasesTheFile) {
  FileInputStream stream(path_);
  stream.close();
  stream.close();
  EXPECT_THROW(stream.read(), std::system_error);
  EXPECT_THROW(stream.position(0), std::system_error);
}

TEST_F(FileInputStreamTest, MissingFileFailsToOpen) {
  try {
    FileInputStream stream(dir_.path() / "missing.bin");
    FAIL() << "a missing file was opened";
  } catch (const std::system_error& e) {
    // The open fails with the system's no-such-file error.
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client
