// An uploader built with a trust bundle whose bytes are not plain ASCII with LF line
// ends: UTF-8 comment lines before the certificates and CRLF line ends, as real bundles
// often have. It must build, and it must trust the certificates in the bundle. The one
// byte a bundle cannot hold is NUL: packing refuses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "tests/e2e/E2eEnvironment.h"
#include "tests/standin/StandInService.h"
#include "tests/support/FileContents.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDir.h"

namespace com::corvanta::upload::test {
namespace {

TEST(TrustBundleTest, BundleWithUtf8CommentsAndCrlfLineEndsIsTrusted) {
  // The fixture is what it claims to be: bytes of 0x80 and above, CRLF line ends only,
  // and a comment line before each certificate.
  const std::string bundle = readFile(UPLOADER_E2E_DECORATED_BUNDLE);
  EXPECT_TRUE(std::any_of(bundle.begin(), bundle.end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  const auto lineFeeds = std::count(bundle.begin(), bundle.end(), '\n');
  std::size_t crlfs = 0;
  for (std::size_t at = bundle.find("\r\n"); at != std::string::npos;
       at = bundle.find("\r\n", at + 2)) {
    ++crlfs;
  }
  EXPECT_GT(lineFeeds, 0);
  EXPECT_EQ(crlfs, static_cast<std::size_t>(lineFeeds));
  std::size_t certificates = 0;
  for (std::size_t at = bundle.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
       at = bundle.find("-----BEGIN CERTIFICATE-----", at + 1)) {
    ++certificates;
    ASSERT_GT(at, 2u);
    ASSERT_EQ(bundle.compare(at - 2, 2, "\r\n"), 0);
    const std::size_t previousEnd = bundle.rfind("\r\n", at - 3);
    const std::size_t previousLine = previousEnd == std::string::npos ? 0 : previousEnd + 2;
    EXPECT_EQ(bundle.compare(previousLine, 2, "# "), 0)
        << "no comment line right before the certificate at " << at;
  }
  EXPECT_EQ(certificates, 2u);

  TempDir work;
  TempDir output;
  const std::string content = "Bytes that reach the service over a channel trusting the bundle.";
  writeFile(work.path() / "a.bin", content);
  std::ostringstream log;
  auto settings = e2e::standInSettings(output.path(), 1 << 20);
  settings.log = &log;
  standin::StandInService standIn(settings);

  const auto run = e2e::runUploaderBuild(UPLOADER_E2E_DECORATED_EXECUTABLE, work.path(), {"a.bin"});

  SCOPED_TRACE(run.describe());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(e2e::outputMatches(run.out,
                                 "Starting on a.bin\n"
                                 "\tPart 1/1: 64b\n"
                                 "\t\t64b @ *\n"
                                 "a.bin uploaded successfully."));
  EXPECT_EQ(run.err, "");
  standIn.shutdown();
  EXPECT_EQ(readFile(output.path() / "a.bin"), content);
}

// gRPC takes the bundle as a C string: a NUL byte would cut it short, and a bundle cut
// before its certificates trusts nothing. Packing such a bundle fails and says why.
TEST(TrustBundleTest, BundleWithANulByteIsRefusedWhenPacked) {
  TempDir dir;
  const auto bundle = dir.path() / "with-nul.crt";
  const auto packed = dir.path() / "packed.cpp";
  const std::string comment = "# certificates of the service\n";
  writeFile(bundle, comment + std::string(1, '\0') +
                        readFile(std::filesystem::path(UPLOADER_E2E_PKI_DIR) / "bundle.crt"));

  subprocess::Options pack;
  pack.executable = UPLOAD_CMAKE_COMMAND;
  pack.arguments = {"-DINPUT=" + bundle.string(),
                    "-DOUTPUT=" + packed.string(),
                    "-DNAMESPACE=ns",
                    "-DFUNCTION=bundle",
                    "-P",
                    UPLOAD_EMBED_RESOURCE_SCRIPT};
  const auto run = subprocess::run(pack);

  SCOPED_TRACE(run.describe());
  EXPECT_NE(run.exitStatus, std::optional<int>(0));
  // CMake wraps its messages at spaces: compare the words only.
  std::string words;
  std::istringstream err(run.err);
  for (std::string word; err >> word;) words += word + " ";
  EXPECT_NE(words.find("The trust bundle " + bundle.string() + " holds a NUL byte at offset " +
                       std::to_string(comment.size()) + ":"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(packed));
}

}  // namespace
}  // namespace com::corvanta::upload::test
