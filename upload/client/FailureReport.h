#pragma once

#include <exception>
#include <ostream>
#include <string>

namespace com::corvanta::upload::client {

// The text of a failure as the uploader shows it on standard error.
//
// A report names the failure's kind and message, then every failure attached to it
// as suppressed (see SuppressedFailures), then the chain of its causes, as nested
// with std::throw_with_nested:
//
//   Error: std::runtime_error: Failed to upload dir/a.bin
//     Caused by: std::filesystem::filesystem_error: cannot open: No such file or directory
//
// Stateless; safe to call from any thread.
class FailureReport {
 public:
  FailureReport() = delete;

  // Writes the report of `failure` to `out` and flushes it. Never throws on a
  // failure that is being reported; a null pointer writes nothing.
  static void write(std::ostream& out, const std::exception_ptr& failure);

  // The report as text, as write() would print it.
  static std::string toString(const std::exception_ptr& failure);

  // A readable name of the dynamic type of `e`, such as "std::runtime_error".
  static std::string kindOf(const std::exception& e);
};

}  // namespace com::corvanta::upload::client
