// The byte-size text of any 64-bit byte count, checked against a computation in exact
// integer arithmetic that shares nothing with the product's route through the
// shortest round-trip digits of a double.
//
// Why integers can judge a text made from shortest digits. The product divides the
// count b, rounded to the nearest double (ties to even), by 1024^k for the unit it
// chose, so the double v is exactly n / 2^s with n = |b| rounded to 53 significant bits
// and s = 10k. Its text keeps the integer part and the first fraction digit of the
// shortest decimal S that reads back as v, or for v >= 10^7 the first two significant
// digits of S and its exponent. S lies within half an ulp of v (u/2), and nothing
// shorter than S does, so:
//   - a cut position of the kept digits ("boundary": a multiple of 0.1, or of
//     10^(X-1) for the exponent form with v in [10^X, 10^(X+1))) between v and S would
//     itself be a shorter decimal that reads back as v. So S keeps the digits of v
//     itself, except when a boundary t lies above v within u/2 (t - v < u/2, or = u/2
//     when v's significand is even, as reading rounds ties to even): then S is t.
//   - in the exponent form t and v are both multiples of u (t is a multiple of
//     10^(X-1) >= 10^6, u a power of two far smaller than that), so a t other than v
//     is at least u away: the digits of v are always the answer.
//   - in the plain form the next tenth t can come within u/2 only where u is coarse
//     next to the 1/2^s grid of v: for gigabyte counts from 2^51 bytes on. The check
//     below makes the test for every plain value anyway.
// So the expected text is the integer part and first fraction digit of n / 2^s, or
// of the tenth just above it when that tenth is within u/2, or the first two digits
// of the integer part of n / 2^s with its exponent when that part has eight digits or
// more.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "upload/client/utils/ByteSizeValue.h"

namespace {

using com::corvanta::upload::client::utils::ByteSizeValue;
using com::corvanta::upload::fuzz::checkThat;

constexpr std::uint64_t kTenMillion = 10'000'000;

int bitLength(std::uint64_t value) {
  int length = 0;
  for (; value != 0; value >>= 1) ++length;
  return length;
}

// |b| rounded to the nearest value with at most 53 significant bits, ties to even:
// the magnitude of b as a double, as an integer.
std::uint64_t roundedMagnitude(std::int64_t b) {
  const std::uint64_t magnitude =
      b < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
  const int drop = bitLength(magnitude) - 53;
  if (drop <= 0) return magnitude;
  std::uint64_t kept = magnitude >> drop;
  const std::uint64_t rest = magnitude & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  return kept << drop;  // at most 2^63: fits
}

// True when the significand of the double n (n > 0, at most 53 significant bits) is even.
bool evenSignificand(std::uint64_t n) {
  const int length = bitLength(n);
  return length < 53 || ((n >> (length - 53)) & 1) == 0;
}

// The text of n / 2^s for its kept digits, as the byte-size text lays it out.
std::string expectedNumber(std::uint64_t n, int s) {
  const std::uint64_t mask = (std::uint64_t{1} << s) - 1;
  std::uint64_t whole = n >> s;
  if (whole >= kTenMillion) {
    const std::string digits = std::to_string(whole);
    std::string text(1, digits[0]);
    if (digits[1] != '0') text += std::string(".") + digits[1];
    return text + "E" + std::to_string(digits.size() - 1);
  }
  // tenths = 10 * (n / 2^s), split into its integer part and the rest below 2^s.
  const std::uint64_t scaled = (n & mask) * 10;
  std::uint64_t tenth = scaled >> s;
  const std::uint64_t gapToNextTenth = (std::uint64_t{1} << s) - (scaled & mask);  // in 2^-s/10
  // Half an ulp of n / 2^s is 2^(bitLength(n) - 54 - s); in the same unit of 2^-s / 10
  // that is 10 * 2^(bitLength(n) - 54). Compare gap <= 10 * 2^(L - 54) without overflow.
  std::uint64_t gap = gapToNextTenth;
  std::uint64_t limit = 10;
  const int exponent = bitLength(n) - 54;
  if (exponent >= 0) {
    limit <<= exponent;
  } else if (-exponent <= 3 && gap <= limit) {
    gap <<= -exponent;
  } else {
    gap = limit + 1;  // gap * 2^-exponent >= 16 > 10
  }
  const bool withinHalfUlp = gap <= limit;
  const bool tie = gap == limit;
  if (withinHalfUlp && (!tie || evenSignificand(n))) {
    if (++tenth == 10) {
      tenth = 0;
      ++whole;
    }
    if (whole >= kTenMillion) return "1E7";  // 10^7 exactly has one digit
  }
  std::string text = std::to_string(whole);
  if (tenth != 0) text += "." + std::to_string(tenth);
  return text;
}

std::string expectedText(std::int64_t b) {
  struct Unit {
    std::int64_t threshold;
    int shift;
    const char* suffix;
  };
  static constexpr Unit kUnits[] = {{std::int64_t{1} << 30, 30, "gb"},
                                    {std::int64_t{1} << 20, 20, "mb"},
                                    {std::int64_t{1} << 10, 10, "kb"},
                                    {INT64_MIN, 0, "b"}};
  for (const Unit& unit : kUnits) {
    if (b < unit.threshold) continue;
    if (b == 0) return std::string("0") + unit.suffix;
    const std::string sign = b < 0 ? "-" : "";
    return sign + expectedNumber(roundedMagnitude(b), unit.shift) + unit.suffix;
  }
  return {};  // not reached: the last threshold is the smallest count
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, data, size < sizeof bits ? size : sizeof bits);
  const auto count = static_cast<std::int64_t>(bits);
  const std::string expected = expectedText(count);
  const std::string actual = ByteSizeValue(count).toString();
  checkThat(actual == expected, ("the text of " + std::to_string(count) + " bytes").c_str(),
            expected, actual);
  return 0;
}
