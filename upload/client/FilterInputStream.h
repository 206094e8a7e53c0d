#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "upload/client/InputStream.h"

namespace com::corvanta::upload::client {

// A stream that owns another and passes every operation on to it unchanged: the base
// of the layers that change one aspect of a stream (a length limit, counting).
//
// Used by one thread at a time, like the stream it wraps.
class FilterInputStream : public InputStream {
 public:
  // Wraps `in`; throws std::invalid_argument when it is null.
  explicit FilterInputStream(std::unique_ptr<InputStream> in);

  // Each returns what the wrapped stream returns and fails as it fails.
  int read() override;
  std::int64_t read(std::span<std::byte> into) override;
  std::int64_t skip(std::int64_t n) override;
  std::int64_t available() override;
  void close() override;

 protected:
  // The wrapped stream, fixed at construction.
  InputStream& wrapped() { return *in_; }

 private:
  // Never null.
  const std::unique_ptr<InputStream> in_;
};

}  // namespace com::corvanta::upload::client
