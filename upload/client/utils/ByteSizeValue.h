#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace com::corvanta::upload::client::utils {

// The units in which a byte count can be held: plain bytes and the binary multiples
// of 1024, 1024² and 1024³ bytes. The uploader itself only makes values in BYTES.
//
// Plain enumeration values: immutable and safe to share between threads.
enum class ByteSizeUnit { BYTES, KB, MB, GB };

// Returns the four units in declaration order: BYTES, KB, MB, GB.
std::array<ByteSizeUnit, 4> values();

// Returns the number of bytes in `amount` counted in `unit`. BYTES returns `amount`
// unchanged; the larger units multiply by their power of 1024 and saturate at the
// limits of std::int64_t instead of overflowing. Never fails.
std::int64_t toBytes(ByteSizeUnit unit, std::int64_t amount);

// Returns the hash number of `unit`, fixed for each unit for the whole run.
std::int32_t hashCode(ByteSizeUnit unit);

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
  // size ^ (size >> 32) with the shift taken on the unsigned bits, and U the hash
  // number of the unit.
  std::int32_t hashCode() const;

 private:
  // Field order is part of the value's equality: unit first, then size.
  ByteSizeUnit sizeUnit;
  std::int64_t size;
};

// Writes value.toString() to `out`.
std::ostream& operator<<(std::ostream& out, const ByteSizeValue& value);

}  // namespace com::corvanta::upload::client::utils
