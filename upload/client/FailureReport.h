#pragma once

#include <exception>
#include <ostream>
#include <string>

namespace com::corvanta::upload::client {

// The failure report: the text that the uploader writes to standard error for a failure
// that ends the run or abandons a file. It names the failure's kind and message, then
// every failure attached to it as suppressed (HttpException::suppressed()), then the
// chain of its causes as nested with std::throw_with_nested, each level indented by two
// more spaces:
//
//   Error: client::HttpException: Failed to send the request body of PUT http://host/p
//     Suppressed: std::system_error: cannot close the file: Input/output error
//     Caused by: std::system_error: cannot read the file: Input/output error
//
// The kind is the most specific of the failure types the uploader meets, such as
// "std::filesystem::filesystem_error" or "client::HttpException"; "std::exception" for
// any other. The functions keep no state and may be called from any thread.

// Writes the report of `failure` to `out` and flushes it; a null pointer writes
// nothing. Never throws: there is nothing left to do when standard error fails.
void writeFailureReport(std::ostream& out, const std::exception_ptr& failure);

// The report of `failure` as text, as writeFailureReport() prints it.
std::string failureReport(const std::exception_ptr& failure);

}  // namespace com::corvanta::upload::client
