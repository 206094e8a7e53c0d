#pragma once

#include <grpcpp/support/status_code_enum.h>

#include <stdexcept>
#include <string>

namespace com::corvanta::upload::standin {

// A refusal of the stand-in service, in the vocabulary of gRPC status codes.
//
// The upload table raises it when a request cannot be served (an unknown upload, a
// missing part, a hostile file name); the gRPC front answers with the code and the
// message as they are, the HTTP front translates the code into an HTTP status.
// An immutable value: safe to read from any thread.
class ServiceError : public std::runtime_error {
 public:
  ServiceError(grpc::StatusCode code, const std::string& message);

  // The status code that the caller is answered with.
  grpc::StatusCode code() const noexcept { return code_; }

  // The HTTP status that stands for code() when a part upload is refused: 400, 403,
  // 404, 409 or 500.
  int httpStatus() const noexcept;

  // The message of error followed by those of the causes nested in it, joined by
  // ": ", for answers and log lines that must carry the whole story.
  static std::string describe(const std::exception& error);

 private:
  grpc::StatusCode code_;
};

}  // namespace com::corvanta::upload::standin
