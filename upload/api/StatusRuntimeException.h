#pragma once

#include <stdexcept>
#include <string>

#include <grpcpp/support/status.h>

namespace com::corvanta::upload::api {

// The failure of a remote call: the call's final gRPC status as an exception.
//
// Every failed call of the service stub surfaces as one of these, whether the
// transport failed, the service answered with a status other than OK, or its
// answer could not be decoded; in the last case the decoding error is attached
// as the nested cause (std::throw_with_nested). what() reads "CODE: description",
// e.g. "UNAVAILABLE: failed to connect to all addresses", or just the code name
// when there is no description. Immutable; safe to read from any thread.
class StatusRuntimeException : public std::runtime_error {
 public:
  // A failure with the given status code and description (may be empty).
  StatusRuntimeException(grpc::StatusCode code, const std::string& description);

  // The failure carried by a call's final status, which must not be OK.
  explicit StatusRuntimeException(const grpc::Status& status);

  // The call's status code.
  grpc::StatusCode getCode() const { return code_; }

  // The status description, as the service or the library gave it; may be empty.
  const std::string& getDescription() const { return description_; }

  // The canonical upper-case name of code, e.g. "NOT_FOUND"; "UNKNOWN(<n>)" for a
  // number that is no status code.
  static std::string codeName(grpc::StatusCode code);

 private:
  grpc::StatusCode code_;
  std::string description_;
};

}  // namespace com::corvanta::upload::api
