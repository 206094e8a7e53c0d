#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "upload/client/utils/ByteSizeUnit.h"

namespace com::corvanta::upload::client::utils {

// A byte count in a unit, and its short human text: "0b", "1023b", "1kb", "1.5mb",
// "4.2E9gb". Every size and rate the uploader prints is the text of one of these.
//
// The text uses the largest of kb, mb and gb that the byte count reaches (chosen on
// the integer count, thresholds inclusive), keeps at most one digit after the point
// (cut, never rounded up), drops the point when that digit is 0, and keeps a decimal
// exponent for magnitudes of 10^7 and more. Zero and negative counts stay in bytes.
//
// An immutable value: safe to copy and to share between threads.
class ByteSizeValue final {
 public:
  // A count of `size` bytes. No validation: zero and negative counts are allowed.
  explicit ByteSizeValue(std::int64_t size);
  // A count of `size` in `sizeUnit`. No validation and no normalisation: 1024 BYTES and
  // 1 KB stay different values.
  ByteSizeValue(std::int64_t size, ByteSizeUnit sizeUnit);

  // Returns the count in bytes (toBytes of the unit applied to the size).
  std::int64_t bytes() const;
  // Return bytes() as a double divided by 1024, 1024² and 1024³ respectively.
  double kbFrac() const;
  double mbFrac() const;
  double gbFrac() const;

  // Returns the byte-size text, such as "1.5kb"; never fails.
  std::string toString() const;

  // Returns the decimal text of `value` (shortest round-trip digits; an exponent below
  // 10^-3 and from 10^7 on) cut to at most one fraction digit, a fraction digit of 0
  // dropped with its point, followed by `suffix`: 1023.999 with "kb" gives "1023.9kb",
  // 1.05 gives "1", 1.6777216E7 gives "1.6E7". Infinities and NaN give "Infinity",
  // "-Infinity" and "NaN" followed by the suffix.
  static std::string format1Decimals(double value, std::string_view suffix);

  // True when both have the same unit and the same size.
  bool operator==(const ByteSizeValue& other) const = default;

  // Returns 31 * F + U in wrapping 32-bit arithmetic, F being the low 32 bits of
  // size ^ (size >>> 32) and U the hash number of the unit.
  std::int32_t hashCode() const;

 private:
  // Field order is part of the value's equality: unit first, then size.
  ByteSizeUnit sizeUnit;
  std::int64_t size;
};

// Writes value.toString() to `out`.
std::ostream& operator<<(std::ostream& out, const ByteSizeValue& value);

}  // namespace com::corvanta::upload::client::utils
