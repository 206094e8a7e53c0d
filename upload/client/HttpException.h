#pragma once

#include <stdexcept>
#include <string>

#include "upload/client/FailureReport.h"

namespace com::corvanta::upload::client {

// A failure while an HTTP request was executed: no connection, a TLS failure, a URL
// that cannot be used, a body that could not be read or was shorter than declared, a
// protocol error. The underlying failure, when there is one, is nested
// (std::throw_with_nested); a failure of closing the body after another failure is
// attached as suppressed. Messages never contain a URL's query.
//
// Immutable once thrown; safe to read from any thread.
class HttpException : public std::runtime_error, public SuppressedFailures {
 public:
  explicit HttpException(const std::string& message);
  ~HttpException() override;
};

}  // namespace com::corvanta::upload::client
