#include "tests/standin/FileDescriptor.h"

#include <unistd.h>

#include <utility>

namespace com::corvanta::upload::standin {

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileDescriptor::~FileDescriptor() { reset(); }

void FileDescriptor::reset() noexcept {
  // A failing close cannot be acted on here; the data of the staging files is
  // checked by the byte count of every part, not by close.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace com::corvanta::upload::standin
