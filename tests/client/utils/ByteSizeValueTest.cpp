/*
 * Checks ByteSizeValue. For positive counts its text uses the largest unit whose amount reaches 1,
 * keeps one decimal that is cut rather than rounded, and switches to exponent form from 10^7 on.
 * The file also covers the double formatter behind that text, the fraction accessors, equality and
 * hashing, and the units themselves.
 */
#include "upload/client/utils/ByteSizeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace com::corvanta::upload::client::utils {
namespace {

// One gigabyte, 2^30 bytes, for building counts in whole gigabytes.
constexpr std::int64_t kGb = std::int64_t{1} << 30;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

struct TextCase {
  std::int64_t bytes;
  std::string text;
};

TEST(ByteSizeValueTest, TextOfByteCounts) {
  // Traced examples: 1127 / 1024 = 1.1005 gives "1.1kb", but 1126 / 1024 = 1.0996 gives "1kb",
  // with the zero decimal dropped. 2^54 bytes is 16777216 gb, written "1.6E7gb". Negative counts
  // stay in bytes whatever their size.
  const std::vector<TextCase> cases = {
      {0, "0b"},
      {1, "1b"},
      {512, "512b"},
      {1023, "1023b"},
      {1024, "1kb"},
      {1075, "1kb"},
      {1127, "1.1kb"},
      {1536, "1.5kb"},
      {10239, "9.9kb"},
      {1048575, "1023.9kb"},
      {1048576, "1mb"},
      {1572864, "1.5mb"},
      {1073741823, "1023.9mb"},
      {1073741824, "1gb"},
      {1610612736, "1.5gb"},
      {std::int64_t{1} << 40, "1024gb"},
      {std::int64_t{1} << 53, "8388608gb"},
      {std::int64_t{1} << 54, "1.6E7gb"},
      {10000000 * kGb, "1E7gb"},
      {10500000 * kGb, "1E7gb"},
      {std::int64_t{1} << 62, "4.2E9gb"},
      {kMax, "8.5E9gb"},
      {-1, "-1b"},
      {-5, "-5b"},
      {-1536, "-1536b"},
      {-9999999, "-9999999b"},
      {-10000000, "-1E7b"},
      {kMin, "-9.2E18b"},
      // Edge cases around the unit thresholds and the cut of the fraction.
      {1025, "1kb"},
      {1126, "1kb"},
      {1048574, "1023.9kb"},
      {1048577, "1mb"},
      {9999999, "9.5mb"},
  };
  for (const auto& c : cases) {
    const ByteSizeValue value(c.bytes);
    EXPECT_EQ(value.toString(), c.text) << c.bytes;
    std::ostringstream streamed;
    // Streaming must give the same text as toString.
    streamed << value;
    EXPECT_EQ(streamed.str(), c.text) << c.bytes;
  }
}

TEST(ByteSizeValueTest, Format1DecimalsOfDoubles) {
  struct Case {
    double value;
    std::string text;
  };
  // The suffix is appended as given. Infinity and NaN are spelled "Infinity" and "NaN" ahead of
  // it, and negative values are cut toward zero, as -0.25 to "-0.2".
  const std::vector<Case> cases = {
      {0.0, "0x"},
      {0.5, "0.5x"},
      {0.05, "0x"},
      {0.001, "0x"},      // plain down to 10^-3
      {0.0001, "1E-4x"},  // exponent below it
      {0.00015, "1.5E-4x"},
      {9999999.9, "9999999.9x"},
      {1e7, "1E7x"},
      {1.5e300, "1.5E300x"},
      {1023.999, "1023.9x"},  // later digits are cut, never carried
      {1.05, "1x"},
      {-0.25, "-0.2x"},
      {0.1 + 0.2, "0.3x"},  // 0.30000000000000004
      {std::numeric_limits<double>::infinity(), "Infinityx"},
      {-std::numeric_limits<double>::infinity(), "-Infinityx"},
      {std::nan(""), "NaNx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ByteSizeValue::format1Decimals(c.value, "x"), c.text) << c.value;
  }
}

// 3 GiB divided by 1024, 1024² and 1024³ gives exact doubles, so plain equality holds.
TEST(ByteSizeValueTest, FractionsDivideTheByteCount) {
  const ByteSizeValue value(3 * kGb);
  EXPECT_EQ(value.bytes(), 3 * kGb);
  EXPECT_EQ(value.kbFrac(), 3.0 * 1024 * 1024);
  EXPECT_EQ(value.mbFrac(), 3.0 * 1024);
  EXPECT_EQ(value.gbFrac(), 3.0);
  // The byte count becomes the nearest double first: 2^63 - 1 turns into 2^63.
  EXPECT_EQ(ByteSizeValue(kMax).gbFrac(), 8589934592.0);
}

// A value keeps the unit it was made with. 1 KB and 1024 bytes report the same bytes() yet compare
// unequal, while two byte-unit values of 1024 compare equal.
TEST(ByteSizeValueTest, UnitsAreNotNormalised) {
  const ByteSizeValue inBytes(1024);
  const ByteSizeValue inKb(1, ByteSizeUnit::KB);
  EXPECT_EQ(inKb.bytes(), 1024);
  EXPECT_EQ(inKb.toString(), "1kb");
  EXPECT_NE(inBytes, inKb);
  EXPECT_EQ(inBytes, ByteSizeValue(1024, ByteSizeUnit::BYTES));
  EXPECT_NE(inBytes, ByteSizeValue(1023));
}

TEST(ByteSizeValueTest, HashFoldsTheSizeAndAddsTheUnit) {
  const auto unitHash = hashCode(ByteSizeUnit::BYTES);
  EXPECT_EQ(ByteSizeValue(0).hashCode(), unitHash);
  // For sizes below 2^32 the fold is the size itself, so 5 hashes to 31 × 5 plus the unit's code.
  EXPECT_EQ(ByteSizeValue(5).hashCode(), 31 * 5 + unitHash);
  // Both halves of the 64-bit size count: 2^32 + 1 folds to 1 ^ 1 = 0.
  EXPECT_EQ(ByteSizeValue((std::int64_t{1} << 32) + 1).hashCode(), unitHash);
  // -1 folds to 0xffffffff ^ 0xffffffff = 0 as well.
  EXPECT_EQ(ByteSizeValue(-1).hashCode(), unitHash);
  // The hashed size is the amount 1, not its 2^30 bytes, because the unit is kept apart.
  EXPECT_EQ(ByteSizeValue(1, ByteSizeUnit::GB).hashCode(), 31 + hashCode(ByteSizeUnit::GB));
}

TEST(ByteSizeUnitTest, ValuesAreBytesThenKbMbGb) {
  // Plain bytes, then units of 1024, 1024² and 1024³ bytes, with the suffixes "b",
  // "kb", "mb" and "gb".
  struct Unit {
    std::int64_t bytes;
    std::string suffix;
  };
  const Unit expected[] = {{1, "b"}, {1024, "kb"}, {1024 * 1024, "mb"}, {1024 * 1024 * 1024, "gb"}};
  const auto units = values();
  // ASSERT stops the test before the loop could index past the end of expected.
  ASSERT_EQ(units.size(), std::size(expected));
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(toBytes(units[i], 1), expected[i].bytes);
    EXPECT_EQ(ByteSizeValue(1, units[i]).toString(), "1" + expected[i].suffix);
  }
}

TEST(ByteSizeUnitTest, ToBytes) {
  struct Case {
    ByteSizeUnit unit;
    std::int64_t amount;
    std::int64_t bytes;
  };
  // Overflowing products clamp: kMax / 1024 GB gives kMax, and kMin / 2 KB gives kMin.
  const Case cases[] = {
      {ByteSizeUnit::BYTES, 0, 0},           {ByteSizeUnit::BYTES, kMax, kMax},
      {ByteSizeUnit::BYTES, kMin, kMin},     {ByteSizeUnit::KB, 3, 3072},
      {ByteSizeUnit::MB, -2, -2097152},      {ByteSizeUnit::GB, 1, 1073741824},
      {ByteSizeUnit::GB, kMax / 1024, kMax},  // saturates instead of overflowing
      {ByteSizeUnit::KB, kMin / 2, kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toBytes(c.unit, c.amount), c.bytes) << static_cast<int>(c.unit) << " " << c.amount;
  }
}

TEST(ByteSizeUnitTest, HashNumbersDiffer) {
  std::set<std::int32_t> hashes;
  for (const auto unit : values()) hashes.insert(hashCode(unit));
  // Four distinct codes survive in the set only if no two units hash alike.
  EXPECT_EQ(hashes.size(), 4u);
}

}  // namespace
}  // namespace com::corvanta::upload::client::utils
