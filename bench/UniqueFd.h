#pragma once

namespace com::corvanta::upload::bench {

// Sole owner of a POSIX file descriptor (a socket, a listening socket or a file),
// closed on destruction.
//
// Move-only; the owner object is not synchronised, the descriptor may be used by
// whichever thread holds the owner.
class UniqueFd {
 public:
  // Takes ownership of `fd`; -1 stands for none.
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  // Returns the descriptor, or -1 when none is owned.
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

}  // namespace com::corvanta::upload::bench
