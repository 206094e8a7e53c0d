#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "upload/client/FileDescriptor.h"

// The file that a benchmark run sends and the byte ranges it is cut into: PartPlan,
// the rule every contender's ranges follow, and SourceFile, the file that the
// reference senders read those ranges from.

namespace com::corvanta::upload::bench {

// How every benchmark run cuts a file into parts: consecutive byte ranges of the part
// size from offset 0, the last one shorter when the size is not a multiple. The
// service that the uploader asks, the reference senders and the part files for curl
// all take their ranges from here, so that every contender sends the same ranges.
//
// A plain value.
struct PartPlan {
  struct Range {
    std::int64_t start;
    std::int64_t length;
  };

  // Returns the ranges of a file of `fileSize` bytes in parts of `partSize` bytes; none
  // for an empty file. Throws std::invalid_argument when partSize < 1 or fileSize < 0.
  static std::vector<Range> of(std::int64_t fileSize, std::int64_t partSize);
};

// A file opened read-only whose byte ranges the reference senders put on the wire:
// by sendfile() from the descriptor, or by positioned reads into a buffer of the
// sender's.
//
// Immutable after construction; safe to read from several threads.
class SourceFile {
 public:
  // Opens `path`. Throws std::system_error when it cannot be opened or sized.
  explicit SourceFile(const std::string& path);

  // Returns the open descriptor, for sendfile().
  int fd() const noexcept { return fd_.get(); }

  // Returns the file's size in bytes.
  std::int64_t size() const noexcept { return size_; }

  // Fills `into` with the bytes from `offset` on. Throws std::system_error when the
  // read fails or the file ends first.
  void read(std::int64_t offset, std::span<char> into) const;

 private:
  client::FileDescriptor fd_;
  std::int64_t size_ = 0;
};

}  // namespace com::corvanta::upload::bench
