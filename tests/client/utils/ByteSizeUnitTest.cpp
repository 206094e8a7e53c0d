/*
 * Checks the four byte-size units: the order that values() gives them in, the conversion of an
 * amount to bytes, and that their hash codes are pairwise distinct.
 */
#include "upload/client/utils/ByteSizeUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <set>

namespace com::corvanta::upload::client::utils {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(ByteSizeUnitTest, ValuesInOrdinalOrder) {
  const std::array<ByteSizeUnit, 4> expected = {ByteSizeUnit::BYTES, ByteSizeUnit::KB,
                                                ByteSizeUnit::MB, ByteSizeUnit::GB};
  EXPECT_EQ(values(), expected);
}

TEST(ByteSizeUnitTest, ToBytes) {
  struct Case {
    ByteSizeUnit unit;
    std::int64_t amount;
    std::int64_t bytes;
  };
  // Amounts scale by 1024 per unit, negatives included, so -2 MB is -2 × 1048576. A product beyond
  // the int64 range clamps to it: kMax / 1024 GB gives kMax, and kMin / 2 KB gives kMin.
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
  // The set drops equal codes, so a size of 4 means no two units share one.
  for (const auto unit : values()) hashes.insert(hashCode(unit));
  EXPECT_EQ(hashes.size(), 4u);
}

}  // namespace
}  // namespace com::corvanta::upload::client::utils
