// Entry point of the uploader: hands the command line to Main and turns a failure
// that ends the run into its report on standard error and exit status 1.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/FailureReport.h"
#include "upload/client/Main.h"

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
