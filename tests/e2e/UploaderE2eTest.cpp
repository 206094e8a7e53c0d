// The real uploader executable, run as a child process against services on loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/E2eEnvironment.h"
#include "tests/e2e/ScriptedUploadService.h"
#include "tests/standin/StandInService.h"
#include "tests/support/TempDir.h"

namespace com::corvanta::upload::test {
namespace {

using Env = E2eEnvironment;

// Bytes that differ from one offset to the next, so a part sent from the wrong place
// shows in the file that arrives.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
  return bytes;
}

class UploaderE2eTest : public ::testing::Test {
 protected:
  // A file of `size` pattern bytes at `relative` under the working directory.
  std::string makeFile(const std::string& relative, std::size_t size) {
    const auto path = work_.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::string bytes = pattern(size);
    Env::writeFile(path, bytes);
    return bytes;
  }

  TempDir work_;
  TempDir output_;
};

TEST_F(UploaderE2eTest, ArgumentChecksEndTheRunBeforeAnythingIsSent) {
  makeFile("a.bin", 10);
  std::filesystem::create_symlink("nowhere.bin", work_.path() / "broken.bin");
  const std::string work = work_.path().string();
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    int status;
  };
  const std::vector<Case> cases = {
      {{}, "No files provided\n", 0},
      {{"a.bin", "missing.bin"}, "File does not exist: " + work + "/missing.bin\n", 255},
      {{"gone.bin", "a.bin", "also-gone.bin"}, "File does not exist: " + work + "/gone.bin\n", 255},
      {{"./x/../y.bin"}, "File does not exist: " + work + "/./x/../y.bin\n", 255},
      {{"a.bin", work + "//missing.bin"}, "File does not exist: " + work + "/missing.bin\n", 255},
      {{"broken.bin"}, "File does not exist: " + work + "/broken.bin\n", 255},
  };
  ScriptedUploadService service({.upload = [](auto&, auto&) {
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no upload expected");
  }});
  for (const auto& c : cases) {
    const auto run = Env::runUploader(work_.path(), c.arguments);
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + "\n" + run.describe());
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_TRUE(service.calls().empty());
}

TEST_F(UploaderE2eTest, FileOfSeveralPartsArrivesWhole) {
  const std::string bytes = makeFile("a.bin", 250000);
  standin::StandInService standIn(Env::standInSettings(output_.path(), 100000));

  const auto run = Env::runUploader(work_.path(), {"a.bin"});

  SCOPED_TRACE(run.describe());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(Env::outputMatches(run.out,
                                 "Starting on a.bin\n"
                                 "\tPart 1/3: 97.6kb\n"
                                 "\t\t97.6kb @ *\n"
                                 "\tPart 2/3: 97.6kb\n"
                                 "\t\t97.6kb @ *\n"
                                 "\tPart 3/3: 48.8kb\n"
                                 "\t\t48.8kb @ *\n"
                                 "a.bin uploaded successfully."));
  EXPECT_EQ(run.err, "");
  standIn.shutdown();
  EXPECT_EQ(Env::readFile(output_.path() / "a.bin"), bytes);
}

}  // namespace
}  // namespace com::corvanta::upload::test
