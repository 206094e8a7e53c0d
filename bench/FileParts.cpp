/*
 * Computes the byte ranges of parts and reads the source file. PartPlan::of walks from offset 0 in
 * steps of the part size. SourceFile opens the file once and takes its size from fstat at that
 * moment. Its reads are positioned with pread, so they never move a shared file offset and
 * concurrent readers do not disturb each other.
 */
#include "bench/FileParts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace com::corvanta::upload::bench {

std::vector<PartPlan::Range> PartPlan::of(std::int64_t fileSize, std::int64_t partSize) {
  if (partSize < 1 || fileSize < 0) throw std::invalid_argument("bad file or part size");
  std::vector<Range> ranges;
  for (std::int64_t start = 0; start < fileSize; start += partSize) {
    // Example: a 10-byte file with 4-byte parts gives {0,4}, {4,4} and {8,2}.
    ranges.push_back({start, std::min(partSize, fileSize - start)});
  }
  return ranges;
}

SourceFile::SourceFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (fd_.get() < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) {
    throw std::system_error(errno, std::generic_category(), "stat " + path);
  }
  // The size is fixed at open. If the file later shrinks, read() throws "file ended early" instead
  // of returning short data.
  size_ = st.st_size;
}

void SourceFile::read(std::int64_t offset, std::span<char> into) const {
  while (!into.empty()) {
    const ssize_t n = ::pread(fd_.get(), into.data(), into.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "pread");
    }
    // pread returning 0 means the end of the file came before `into` was filled.
    if (n == 0) throw std::system_error(EIO, std::generic_category(), "file ended early");
    into = into.subspan(static_cast<std::size_t>(n));
    offset += n;
  }
}

}  // namespace com::corvanta::upload::bench
