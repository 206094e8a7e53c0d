#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::bench {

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
