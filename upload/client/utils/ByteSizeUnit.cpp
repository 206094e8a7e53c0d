#include "upload/client/utils/ByteSizeUnit.h"

#include <limits>

namespace com::corvanta::upload::client::utils {
namespace {

std::int64_t multiplySaturated(std::int64_t amount, std::int64_t factor) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(amount, factor, &product)) {
    return amount < 0 ? std::numeric_limits<std::int64_t>::min()
                      : std::numeric_limits<std::int64_t>::max();
  }
  return product;
}

}  // namespace

std::array<ByteSizeUnit, 4> values() {
  return {ByteSizeUnit::BYTES, ByteSizeUnit::KB, ByteSizeUnit::MB, ByteSizeUnit::GB};
}

std::int64_t toBytes(ByteSizeUnit unit, std::int64_t amount) {
  switch (unit) {
    case ByteSizeUnit::KB:
      return multiplySaturated(amount, std::int64_t{1} << 10);
    case ByteSizeUnit::MB:
      return multiplySaturated(amount, std::int64_t{1} << 20);
    case ByteSizeUnit::GB:
      return multiplySaturated(amount, std::int64_t{1} << 30);
    case ByteSizeUnit::BYTES:
      break;
  }
  return amount;
}

std::int32_t hashCode(ByteSizeUnit unit) {
  // Distinct odd numbers derived from the ordinal, so that values of equal size in
  // different units land in different buckets.
  return 0x2f3 + 2 * static_cast<std::int32_t>(unit);
}

}  // namespace com::corvanta::upload::client::utils
