#pragma once

#include <cstdint>
#include <vector>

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

}  // namespace com::corvanta::upload::bench
