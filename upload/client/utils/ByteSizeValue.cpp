#include "upload/client/utils/ByteSizeValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "upload/client/utils/SaturatingArithmetic.h"

namespace com::corvanta::upload::client::utils {
namespace {

constexpr std::int64_t kKb = std::int64_t{1} << 10;
constexpr std::int64_t kMb = std::int64_t{1} << 20;
constexpr std::int64_t kGb = std::int64_t{1} << 30;

// The decimal text of a double: the shortest digit string that reads back as the same
// double, laid out plainly for magnitudes in [10^-3, 10^7) ("1023.9990234375",
// "8388608.0", "0.00125") and as d.ddd with an exponent otherwise ("1.0E7",
// "-9.223372036854776E18"). Zero is "0.0".
std::string decimalText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0.0) return "0.0";
  if (value < 0) {
    std::string out(1, '-');
    out += decimalText(-value);
    return out;
  }

  // Scientific form gives the shortest round-trip digits as "d.ddde+xx".
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc{}) return "NaN";  // 64 characters always hold a double.
  const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t mark = text.find('e');
  std::string digits(1, text[0]);
  if (mark > 1) digits.append(text.substr(2, mark - 2));
  std::string_view exponentText = text.substr(mark + 1);
  if (exponentText.starts_with('+')) exponentText.remove_prefix(1);
  int scientificExponent = 0;
  std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(),
                  scientificExponent);

  // The value is 0.d1d2...dn × 10^e.
  const int e = scientificExponent + 1;
  const auto n = static_cast<int>(digits.size());
  if (e >= 1 && e <= 7) {
    std::string out = digits.substr(0, static_cast<std::size_t>(std::min(e, n)));
    if (n < e) out.append(static_cast<std::size_t>(e - n), '0');
    out += '.';
    out += n > e ? digits.substr(static_cast<std::size_t>(e)) : "0";
    return out;
  }
  if (e >= -2 && e <= 0) {
    std::string out = "0.";
    out.append(static_cast<std::size_t>(-e), '0');
    out += digits;
    return out;
  }
  std::string out = digits.substr(0, 1) + ".";
  out += n > 1 ? digits.substr(1) : "0";
  return out + "E" + std::to_string(e - 1);
}

}  // namespace

std::array<ByteSizeUnit, 4> values() {
  return {ByteSizeUnit::BYTES, ByteSizeUnit::KB, ByteSizeUnit::MB, ByteSizeUnit::GB};
}

std::int64_t toBytes(ByteSizeUnit unit, std::int64_t amount) {
  switch (unit) {
    case ByteSizeUnit::KB:
      return multiplySaturated(amount, kKb);
    case ByteSizeUnit::MB:
      return multiplySaturated(amount, kMb);
    case ByteSizeUnit::GB:
      return multiplySaturated(amount, kGb);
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

ByteSizeValue::ByteSizeValue(std::int64_t size) : ByteSizeValue(size, ByteSizeUnit::BYTES) {}

ByteSizeValue::ByteSizeValue(std::int64_t size, ByteSizeUnit sizeUnit)
    : sizeUnit(sizeUnit), size(size) {}

std::int64_t ByteSizeValue::bytes() const { return toBytes(sizeUnit, size); }

double ByteSizeValue::kbFrac() const { return static_cast<double>(bytes()) / 1024.0; }

double ByteSizeValue::mbFrac() const { return static_cast<double>(bytes()) / 1048576.0; }

double ByteSizeValue::gbFrac() const { return static_cast<double>(bytes()) / 1073741824.0; }

std::string ByteSizeValue::toString() const {
  // The unit is chosen on the integer count: a double of 1048575 / 1024 would already
  // print as 1024kb if it were rounded.
  const std::int64_t b = bytes();
  if (b >= kGb) return format1Decimals(gbFrac(), "gb");
  if (b >= kMb) return format1Decimals(mbFrac(), "mb");
  if (b >= kKb) return format1Decimals(kbFrac(), "kb");
  return format1Decimals(static_cast<double>(b), "b");
}

std::string ByteSizeValue::format1Decimals(double value, std::string_view suffix) {
  const std::string p = decimalText(value);
  const std::size_t point = p.find('.');
  if (point == std::string::npos) return p + std::string(suffix);
  const char firstFraction = p[point + 1];
  // Everything behind the first fraction digit goes, with no carry into it.
  std::string out = p.substr(0, firstFraction == '0' ? point : point + 2);
  if (const std::size_t exponent = p.find('E'); exponent != std::string::npos) {
    out += p.substr(exponent);
  }
  out += suffix;
  return out;
}

std::int32_t ByteSizeValue::hashCode() const {
  // Folded as the protocol's int64 hash is; kept here, so utils needs no protocol library.
  const auto bits = static_cast<std::uint64_t>(size);
  const auto folded = static_cast<std::uint32_t>(bits ^ (bits >> 32));
  const std::uint32_t hash = 31u * folded + static_cast<std::uint32_t>(utils::hashCode(sizeUnit));
  return static_cast<std::int32_t>(hash);
}

std::ostream& operator<<(std::ostream& out, const ByteSizeValue& value) {
  return out << value.toString();
}

}  // namespace com::corvanta::upload::client::utils
