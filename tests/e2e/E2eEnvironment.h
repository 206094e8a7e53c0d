#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/standin/StandInService.h"
#include "tests/support/FileContents.h"
#include "tests/support/Subprocess.h"

namespace com::corvanta::upload::test {

// What the end-to-end tests share: the uploader built for the loopback service on the
// fixed port, the certificates made for that service at build time, and a way to run
// the uploader and check its standard output. Stateless; safe from any thread.
namespace e2e {

// Far above the second or so that a run takes, also under the sanitizers.
inline constexpr std::chrono::seconds kSafetyLimit{30};

// The fixed port the end-to-end uploader calls the service on (host "localhost").
int servicePort();
// PEM text of the build-time server certificate (localhost, 127.0.0.1, ::1) and its key.
std::string serverCertificate();
std::string serverKey();

// Runs the end-to-end uploader in `workingDirectory` with `arguments` and returns how
// it ended. gRPC is asked, through its environment variables, to log everything, so
// that any library line reaching standard error would show. A run that outlives
// `safetyLimit` is killed. Its standard input is `standardInput` (a descriptor the
// caller keeps), or /dev/null for -1. Throws std::system_error when it cannot be
// started.
subprocess::Result runUploader(const std::filesystem::path& workingDirectory,
                               const std::vector<std::string>& arguments,
                               std::chrono::seconds safetyLimit = kSafetyLimit,
                               int standardInput = -1);

// As runUploader, for another build of the uploader at `executable`, such as one that
// packs a different trust bundle.
subprocess::Result runUploaderBuild(const std::filesystem::path& executable,
                                    const std::filesystem::path& workingDirectory,
                                    const std::vector<std::string>& arguments);

// Settings of a stand-in service on the fixed port with the build-time certificate,
// cutting files into parts of `partSize` bytes and writing finished files to
// `outputDir`.
standin::StandInService::Settings standInSettings(const std::filesystem::path& outputDir,
                                                  std::int64_t partSize);

// Success when `actual` standard output matches `expected` line by line. Lines are
// cut at "\n"; the text after the last "\n" is a line of its own (the success text
// has no line end). An expected line "\t\t<size> @ *" is a progress line: it matches
// an actual "\t\t<size> @ <rate>/s" with any rate, since the rate depends on the time
// taken; "\t\t* @ *" matches a progress line of any size, for a part whose sending
// broke off at a point that the system's buffers decide. Every other line must be
// equal. On a mismatch the message names the first differing line and shows both texts.
::testing::AssertionResult outputMatches(const std::string& actual, const std::string& expected);

// Success when standard error `err` is empty and `facts` is, or when `err` is made of
// failure reports (one per failed file) that together hold each of `facts`: each a line
// "Error: ...", then only the lines of its causes and suppressed failures ("Caused by:
// ..." or "Suppressed: ...", indented by two spaces per level), each ending in "\n".
// Nothing that gRPC, protobuf or libcurl might write on their own passes. On a mismatch
// the message names what is wrong.
::testing::AssertionResult errorsMatch(const std::string& err,
                                       const std::vector<std::string>& facts);

}  // namespace e2e

// The file that the tables of cases name after the file of each row: 10 bytes, for
// which their services open an upload without parts (id "after-id"). Whether it is
// started shows whether the row's failure ended the run.
inline const std::string kNextFile = "after.bin";
// What the service receives for it, and what standard output shows.
inline const std::vector<std::string> kNextFileCalls = {"upload(after.bin, 10)",
                                                        "finished(after-id)"};
inline const std::string kNextFileOut = "Starting on after.bin\nafter.bin uploaded successfully.";

// The elements of `a`, then those of `b`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b);

}  // namespace com::corvanta::upload::test
