/*
 * Maps a ServiceError's gRPC code to the HTTP status of a refused part upload, and flattens nested
 * exceptions into one message.
 */
#include "tests/standin/ServiceError.h"

#include <exception>

namespace com::corvanta::upload::standin {

ServiceError::ServiceError(grpc::StatusCode code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

int ServiceError::httpStatus() const noexcept {
  switch (code_) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::OUT_OF_RANGE:
      return 400;
    case grpc::StatusCode::PERMISSION_DENIED:
      return 403;
    case grpc::StatusCode::NOT_FOUND:
      return 404;
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::ABORTED:
      return 409;
    // Every other code, INTERNAL included, counts as a server failure.
    default:
      return 500;
  }
}

std::string ServiceError::describe(const std::exception& error) {
  std::string text = error.what();
  try {
    // Rethrows the nested cause if error carries one, so each level adds its own message, as in
    // "outer: middle: inner".
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    text += ": " + describe(cause);
  } catch (...) {
    text += ": unknown failure";
  }
  return text;
}

}  // namespace com::corvanta::upload::standin
