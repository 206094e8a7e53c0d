#pragma once

#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace com::corvanta::upload::client {

// The failure report: the text that the uploader writes to standard error for a failure
// that ends the run or abandons a file. It names the failure's kind and message, then
// every failure attached to it as suppressed, then the chain of its causes as nested
// with std::throw_with_nested, each level indented by two more spaces:
//
//   Error: client::HttpException: Failed to send the request body of PUT http://host/p
//     Suppressed: std::system_error: cannot close the file: Input/output error
//     Caused by: std::system_error: cannot read the file: Input/output error
//
// The functions keep no state and may be called from any thread.

// Failures that happened while another failure was already on its way out, such as a
// close that fails after a read failed. The first failure goes on; the later ones are
// attached to it so that the report can still show them. Exception types that can
// carry them derive from this class as well as from their std::exception base.
//
// Not thread-safe while failures are being added; read-only once thrown.
class SuppressedFailures {
 public:
  virtual ~SuppressedFailures() = default;

  // The attached failures, in the order they were added.
  const std::vector<std::exception_ptr>& suppressed() const { return suppressed_; }

  void addSuppressed(std::exception_ptr failure) { suppressed_.push_back(std::move(failure)); }

 private:
  std::vector<std::exception_ptr> suppressed_;
};

// Writes the report of `failure` to `out` and flushes it; a null pointer writes
// nothing. Never throws: there is nothing left to do when standard error fails.
void writeFailureReport(std::ostream& out, const std::exception_ptr& failure);

// The report of `failure` as text, as writeFailureReport() prints it.
std::string failureReport(const std::exception_ptr& failure);

// The kind of `e` as the report names it: the most specific of the failure types the
// uploader meets that `e` is, such as "std::filesystem::filesystem_error" or
// "client::HttpException"; "std::exception" for any other.
std::string failureKind(const std::exception& e);

}  // namespace com::corvanta::upload::client
