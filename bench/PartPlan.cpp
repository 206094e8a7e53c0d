/*
 * Splits a file into part ranges that every contender shares.
 */
#include "bench/PartPlan.h"

#include <algorithm>
#include <stdexcept>

namespace com::corvanta::upload::bench {

std::vector<PartPlan::Range> PartPlan::of(std::int64_t fileSize, std::int64_t partSize) {
  if (partSize < 1 || fileSize < 0) throw std::invalid_argument("bad file or part size");
  std::vector<Range> ranges;
  for (std::int64_t start = 0; start < fileSize; start += partSize) {
    // For example, fileSize 10 and partSize 4 give {0,4}, {4,4} and {8,2}.
    ranges.push_back({start, std::min(partSize, fileSize - start)});
  }
  return ranges;
}

}  // namespace com::corvanta::upload::bench
