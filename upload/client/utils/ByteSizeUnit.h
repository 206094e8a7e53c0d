#pragma once

#include <array>
#include <cstdint>

namespace com::corvanta::upload::client::utils {

// The units in which a byte count can be held: plain bytes and the binary multiples
// of 1024, 1024² and 1024³ bytes. The uploader itself only makes values in BYTES.
//
// Plain enumeration values: immutable and safe to share between threads.
enum class ByteSizeUnit { BYTES, KB, MB, GB };

// Returns a fresh array of the four units in declaration order: BYTES, KB, MB, GB.
std::array<ByteSizeUnit, 4> values();

// Returns the number of bytes in `amount` counted in `unit`. BYTES returns `amount`
// unchanged; the larger units multiply by their power of 1024 and saturate at the
// limits of std::int64_t instead of overflowing. Never fails.
std::int64_t toBytes(ByteSizeUnit unit, std::int64_t amount);

// Returns the hash number of `unit`, fixed for each unit for the whole run.
std::int32_t hashCode(ByteSizeUnit unit);

}  // namespace com::corvanta::upload::client::utils
