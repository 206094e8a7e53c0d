/*
 * Closes the owned descriptor on destruction and before taking over another one; a moved-from
 * owner holds -1.
 */
#include "bench/UniqueFd.h"

#include <unistd.h>

namespace com::corvanta::upload::bench {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace com::corvanta::upload::bench
