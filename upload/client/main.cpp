// Entry point of the uploader: hands the command line to Main and turns a failure
// that ends the run into its report on standard error and exit status 1. Compiled once
// per executable, with the service endpoint of that executable: the host and port as
// compile definitions, the trust bundle packed into a generated source beside it.
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/FailureReport.h"
#include "upload/client/Main.h"
#include "upload/client/ServiceEndpoint.h"

#ifndef UPLOAD_SERVICE_HOST
#error "UPLOAD_SERVICE_HOST must be defined by the build"
#endif
#ifndef UPLOAD_SERVICE_PORT
#error "UPLOAD_SERVICE_PORT must be defined by the build"
#endif

namespace com::corvanta::upload::client {

// Defined by the generated source that holds the packed bundle.
std::string_view builtInTrustBundle();

ServiceEndpoint ServiceEndpoint::builtIn() {
  return ServiceEndpoint{UPLOAD_SERVICE_HOST, UPLOAD_SERVICE_PORT, builtInTrustBundle()};
}

}  // namespace com::corvanta::upload::client

int main(int argc, char** argv) {
  using namespace com::corvanta::upload;
  // gRPC and protobuf write their own log lines to standard error; the uploader's
  // standard error is for its own messages and reports.
  api::silenceLibraryLogs();
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return client::Main::main(args);
  } catch (...) {
    std::cout << std::flush;
    client::writeFailureReport(std::cerr, std::current_exception());
    return 1;
  }
}
