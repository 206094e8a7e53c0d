#pragma once

#include <exception>
#include <vector>

namespace com::corvanta::upload::client {

// Failures that happened while another failure was already on its way out, such as a
// close that fails after a read failed. The first failure goes on; the later ones are
// attached to it so that the failure report can still show them.
//
// Mix it into an exception type, or wrap a failure with attach(). Not thread-safe
// while failures are being added; read-only afterwards.
class SuppressedFailures {
 public:
  virtual ~SuppressedFailures() = default;

  // The attached failures, in the order they were added.
  const std::vector<std::exception_ptr>& suppressed() const { return suppressed_; }

  void addSuppressed(std::exception_ptr failure) { suppressed_.push_back(std::move(failure)); }

 private:
  std::vector<std::exception_ptr> suppressed_;
};

}  // namespace com::corvanta::upload::client
