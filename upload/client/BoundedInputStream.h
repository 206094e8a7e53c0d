#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "upload/client/FilterInputStream.h"

namespace com::corvanta::upload::client {

// A length limit: passes on at most a given number of bytes of the wrapped stream and
// then reports the end of data without touching the wrapped stream again. A part's body
// is the file stream behind such a limit, so a part never reads into the next one.
//
// Used by one thread at a time.
class BoundedInputStream final : public FilterInputStream {
 public:
  // Wraps `in` with a budget of `limit` bytes. Throws std::invalid_argument("limit must
  // be non-negative") for a negative limit.
  BoundedInputStream(std::unique_ptr<InputStream> in, std::int64_t limit);

  // Returns -1 when the budget is spent; otherwise what the wrapped stream returns,
  // taking what was read off the budget.
  int read() override;
  // Asks the wrapped stream for at most the budget; -1 when the budget is spent.
  std::int64_t read(std::span<std::byte> into) override;
  // Skips at most the budget in the wrapped stream; returns what was really skipped.
  std::int64_t skip(std::int64_t n) override;
  // Returns the wrapped stream's estimate, at most the budget.
  std::int64_t available() override;

 private:
  // The bytes still allowed through; never negative.
  std::int64_t remaining_;
};

}  // namespace com::corvanta::upload::client
