#pragma once

#include <unistd.h>

#include <utility>

namespace com::corvanta::upload::client {

// Sole owner of an open POSIX file descriptor (a file, a socket, a listening socket),
// closed on destruction. Closing there ignores a failure, since a destructor cannot act
// on one; code that must know whether the close succeeded takes the descriptor back
// with release() and closes it itself.
//
// Move-only. The owner object is not synchronised; the descriptor itself may be used
// from several threads as the system allows (positioned reads and writes, say).
class FileDescriptor {
 public:
  // Takes ownership of `fd`; -1 stands for none.
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  // Returns the descriptor, or -1 when none is owned.
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

  // Gives up ownership and returns the descriptor (or -1); the caller must close it.
  int release() noexcept { return std::exchange(fd_, -1); }

  // Closes the owned descriptor, if any, and takes ownership of `fd`.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace com::corvanta::upload::client
