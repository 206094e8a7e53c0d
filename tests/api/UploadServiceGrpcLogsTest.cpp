#include "upload/api/UploadServiceGrpc.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <google/protobuf/stubs/logging.h>
#include <grpc/grpc.h>
#include <grpc/support/log.h>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace com::corvanta::upload::api {
namespace {

// What the process writes to standard error (file descriptor 2) while action runs.
std::string stderrOf(const std::function<void()>& action) {
  test::TempDir dir;
  const std::string path = (dir.path() / "stderr").string();
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int saved = dup(STDERR_FILENO);
  std::fflush(stderr);
  dup2(file, STDERR_FILENO);
  action();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void logThroughBothLibraries() {
  gpr_log(GPR_ERROR, "grpc line");
  GOOGLE_LOG(ERROR) << "protobuf line";
}

TEST(UploadServiceGrpcLogsTest, SilenceLibraryLogsDropsTheLinesBothLibrariesWouldWrite) {
  // gRPC prints nothing at all until it is initialised, as any channel does.
  grpc_init();
  std::string before = stderrOf(logThroughBothLibraries);
  EXPECT_NE(before.find("grpc line"), std::string::npos);
  EXPECT_NE(before.find("protobuf line"), std::string::npos);

  silenceLibraryLogs();
  EXPECT_EQ(stderrOf(logThroughBothLibraries), "");
  grpc_shutdown();
}

}  // namespace
}  // namespace com::corvanta::upload::api
