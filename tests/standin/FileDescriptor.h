#pragma once

namespace com::corvanta::upload::standin {

// Sole owner of an open POSIX file descriptor, closed on destruction.
//
// Move-only. The descriptor itself may be used from several threads at once for
// positioned reads and writes; the owner object is not synchronised.
class FileDescriptor {
 public:
  // Takes ownership of fd; -1 stands for "no descriptor".
  explicit FileDescriptor(int fd = -1) noexcept : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  // The descriptor, or -1 when none is owned.
  int get() const noexcept { return fd_; }

 private:
  void reset() noexcept;

  int fd_;
};

}  // namespace com::corvanta::upload::standin
