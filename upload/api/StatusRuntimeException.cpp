/*
 * Builds the what() text of a call failure from its status code and description, and names status
 * codes. The constructor that takes a gRPC status delegates to the one taking code and
 * description, so both forms yield the same text and fields.
 */
#include "upload/api/StatusRuntimeException.h"

#include <array>

namespace com::corvanta::upload::api {
namespace {

// For example, UNAVAILABLE with "failed to connect" gives "UNAVAILABLE: failed to connect", and an
// empty description gives just "UNAVAILABLE".
std::string message(grpc::StatusCode code, const std::string& description) {
  std::string name = StatusRuntimeException::codeName(code);
  return description.empty() ? name : name + ": " + description;
}

}  // namespace

// description_ keeps the raw text apart from what(), so getDescription() carries no code prefix.
StatusRuntimeException::StatusRuntimeException(grpc::StatusCode code,
                                               const std::string& description)
    : std::runtime_error(message(code, description)), code_(code), description_(description) {}

// Uses the status's code and error message as they are.
StatusRuntimeException::StatusRuntimeException(const grpc::Status& status)
    : StatusRuntimeException(status.error_code(), status.error_message()) {}

std::string StatusRuntimeException::codeName(grpc::StatusCode code) {
  // Indexed by the code's number, which gRPC fixes on the wire (0 to 16).
  static constexpr std::array<const char*, 17> names = {"OK",
                                                        "CANCELLED",
                                                        "UNKNOWN",
                                                        "INVALID_ARGUMENT",
                                                        "DEADLINE_EXCEEDED",
                                                        "NOT_FOUND",
                                                        "ALREADY_EXISTS",
                                                        "PERMISSION_DENIED",
                                                        "RESOURCE_EXHAUSTED",
                                                        "FAILED_PRECONDITION",
                                                        "ABORTED",
                                                        "OUT_OF_RANGE",
                                                        "UNIMPLEMENTED",
                                                        "INTERNAL",
                                                        "UNAVAILABLE",
                                                        "DATA_LOSS",
                                                        "UNAUTHENTICATED"};
  // Numbers outside 0 to 16 fall through to a built name: a code cast from 20 yields
  // "UNKNOWN(20)", and one cast from -1 yields "UNKNOWN(-1)".
  int number = static_cast<int>(code);
  if (number >= 0 && number < static_cast<int>(names.size())) return names[number];
  return "UNKNOWN(" + std::to_string(number) + ")";
}

}  // namespace com::corvanta::upload::api
