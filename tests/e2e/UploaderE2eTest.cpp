// The real uploader executable, run as a child process against services on loopback:
// what it writes, how it ends, and what the services and part servers received.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/E2eEnvironment.h"
#include "tests/e2e/ScriptedUploadService.h"
#include "tests/standin/StandInService.h"
#include "tests/support/FileContents.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace com::corvanta::upload::test {
namespace {

// Bytes that differ from one offset to the next and from one file to another, so a
// part sent from the wrong place or the wrong file shows in what arrives.
std::string pattern(const std::string& name, std::size_t size) {
  // std::hash gives each name its own salt within one run; the expected content is always the
  // string returned here, so the hash value need not stay the same between builds.
  const std::size_t salt = std::hash<std::string>{}(name);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    // i * 31 alone would repeat every 256 bytes; i / 251 adds one every 251 bytes, so offsets 256
    // apart differ: with salt 0, offset 0 holds 0 and offset 256 holds (7936 + 1) % 256 = 1.
    bytes[i] = static_cast<char>((i * 31 + i / 251 + salt) % 256);
  }
  return bytes;
}

// The stand-in's log with every upload id (32 hex digits) as "<id>" and the output
// folder as "<out>", so that it can be compared whole.
std::string normalisedLog(const std::string& log, const std::string& outputDir) {
  // Scans left to right; at each position it first measures the run of digits and lowercase a to f
  // that starts there.
  std::string out;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t hex = at;
    while (hex < log.size() && std::isxdigit(static_cast<unsigned char>(log[hex])) &&
           !std::isupper(static_cast<unsigned char>(log[hex]))) {
      ++hex;
    }
    // Only a run of exactly 32 becomes <id>; a longer run is copied whole below, so the tail of a
    // 40-digit number is never taken for an id.
    if (hex - at == 32) {
      out += "<id>";
      at = hex;
    } else if (log.compare(at, outputDir.size(), outputDir) == 0) {
      out += "<out>";
      at += outputDir.size();
    } else {
      // Anything else moves on by the whole hex run, or by one character when none starts here:
      // "250000 bytes" copies "250000" in one step, then the space alone.
      out.append(log, at, std::max(hex - at, std::size_t{1}));
      at += std::max(hex - at, std::size_t{1});
    }
  }
  return out;
}

// The matching of standard output that every case below relies on: only the rate of a
// progress line is free.
TEST(E2eOutputMatchTest, OnlyTheRateOfProgressLinesIsFree) {
  struct Case {
    std::string actual;
    std::string expected;
    bool matches;
  };
  // Read from the cases: in a progress line a * stands for a size with its unit, and after @ for
  // one ending in /s, but never for an empty number, a missing /s or a space; sizes and rates that
  // are written out must match exactly, a Part line never matches a progress pattern, and a
  // missing or extra line end fails the match.
  const std::vector<Case> cases = {
      {"Starting on a\n\t\t1.5kb @ 97.6kb/s\n", "Starting on a\n\t\t1.5kb @ *\n", true},
      {"\t\t1.5kb @ 1.5kb/s\n", "\t\t1.5kb @ 1.5kb/s\n", true},
      {"\t\t3mb @ 3mb/s\n", "\t\t* @ *\n", true},
      {"\t\t2kb @ 3kb/s\n", "\t\t1kb @ *\n", false},
      {"\t\t1kb @ /s\n", "\t\t1kb @ *\n", false},
      {"\t\t1kb @ 3kb\n", "\t\t1kb @ *\n", false},
      {"\t\t1kb @ 3 kb/s\n", "\t\t1kb @ *\n", false},
      {"\t\t1kb @ 3kb/s\n", "\t\t1kb @ 2kb/s\n", false},
      {"\tPart 1/1: 1kb\n", "\tPart 1/1: * @ *\n", false},
      {"a uploaded successfully.", "a uploaded successfully.\n", false},
      {"a\n", "a\nb", false},
      {"a\nb", "a\n", false},
      {"", "", true},
  };
  for (const auto& c : cases) {
    // The result is cast to bool so it compares with the expected flag; the message prints both
    // strings with their escapes visible.
    EXPECT_EQ(static_cast<bool>(e2e::outputMatches(c.actual, c.expected)), c.matches)
        << ::testing::PrintToString(c.actual) << " against "
        << ::testing::PrintToString(c.expected);
  }
}

// Each test gets its own working directory, where makeFile puts the files the uploader is started
// on.
class UploaderE2eTest : public ::testing::Test {
 protected:
  // Makes a file of `size` pattern bytes at `relative` under the working directory and
  // returns its bytes.
  std::string makeFile(const std::string& relative, std::size_t size) {
    const auto path = work_.path() / relative;
    // Creates the parent folders for names such as dir/a.bin; the bytes depend on the file name
    // only, so dir/a.bin and a.bin hold the same bytes.
    std::filesystem::create_directories(path.parent_path());
    std::string bytes = pattern(path.filename(), size);
    writeFile(path, bytes);
    return bytes;
  }

  TempDir work_;
};

TEST_F(UploaderE2eTest, ArgumentChecksEndTheRunBeforeAnythingIsSent) {
  makeFile("a.bin", 10);
  // A link to a missing target counts as a file that does not exist, as the last case expects.
  std::filesystem::create_symlink("nowhere.bin", work_.path() / "broken.bin");
  const std::string work = work_.path().string();
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
    int status;
  };
  // Every check runs before any upload: a missing name after a.bin still ends the run with no call
  // made, only the first missing name is reported, and the path is printed as given except that
  // doubled and trailing slashes are dropped. No arguments at all gives status 0, a missing file
  // 255.
  const std::vector<Case> cases = {
      {{}, "No files provided\n", 0},
      {{"a.bin", "missing.bin"}, "File does not exist: " + work + "/missing.bin\n", 255},
      {{"gone.bin", "a.bin", "also-gone.bin"}, "File does not exist: " + work + "/gone.bin\n", 255},
      {{"./x/../y.bin"}, "File does not exist: " + work + "/./x/../y.bin\n", 255},
      {{"a.bin", work + "//missing.bin/"}, "File does not exist: " + work + "/missing.bin\n", 255},
      {{"broken.bin"}, "File does not exist: " + work + "/broken.bin\n", 255},
  };
  // Any upload call would fail the run and show in calls(), which must stay empty after all cases.
  ScriptedUploadService service({.upload = [](auto&, auto&) {
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "no upload expected");
  }});
  for (const auto& c : cases) {
    const auto run = e2e::runUploader(work_.path(), c.arguments);
    SCOPED_TRACE(::testing::PrintToString(c.arguments) + "\n" + run.describe());
    EXPECT_EQ(run.exitStatus, c.status);
    // Nothing goes to standard output, not even a Starting line.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_TRUE(service.calls().empty());
}

// Runs against the stand-in service: what it assembled must be the files, byte for byte.
TEST_F(UploaderE2eTest, FilesArriveWholeAtTheStandIn) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::size_t>> files;
    std::vector<std::string> arguments;
    std::string out;
    // The stand-in's log, with upload ids as <id> and the output folder as <out>.
    std::string log;
  };
  const std::vector<Case> cases = {
      {"several parts",
       {{"a.bin", 250000}},
       {"a.bin"},
       "Starting on a.bin\n"
       "\tPart 1/3: 97.6kb\n"
       "\t\t97.6kb @ *\n"
       "\tPart 2/3: 97.6kb\n"
       "\t\t97.6kb @ *\n"
       "\tPart 3/3: 48.8kb\n"
       "\t\t48.8kb @ *\n"
       "a.bin uploaded successfully.",
       "upload <id> opened for \"a.bin\", 250000 bytes in 3 parts\n"
       "part 1 of upload <id>: 100000 bytes arrived\n"
       "part 2 of upload <id>: 100000 bytes arrived\n"
       "part 3 of upload <id>: 50000 bytes arrived\n"
       "upload <id> finished: <out>/a.bin\n"},
      {"two files, the second starting on the line of the first one's success",
       {{"a.bin", 1536}, {"b.bin", 100001}},
       {"a.bin", "b.bin"},
       "Starting on a.bin\n"
       "\tPart 1/1: 1.5kb\n"
       "\t\t1.5kb @ *\n"
       "a.bin uploaded successfully.Starting on b.bin\n"
       "\tPart 1/2: 97.6kb\n"
       "\t\t97.6kb @ *\n"
       "\tPart 2/2: 1b\n"
       "\t\t1b @ *\n"
       "b.bin uploaded successfully.",
       "upload <id> opened for \"a.bin\", 1536 bytes in 1 parts\n"
       "part 1 of upload <id>: 1536 bytes arrived\n"
       "upload <id> finished: <out>/a.bin\n"
       "upload <id> opened for \"b.bin\", 100001 bytes in 2 parts\n"
       "part 1 of upload <id>: 100000 bytes arrived\n"
       "part 2 of upload <id>: 1 bytes arrived\n"
       "upload <id> finished: <out>/b.bin\n"},
      {"no parts",
       {{"empty.bin", 0}},
       {"empty.bin"},
       "Starting on empty.bin\n"
       "empty.bin uploaded successfully.",
       "upload <id> opened for \"empty.bin\", 0 bytes in 0 parts\n"
       "upload <id> finished: <out>/empty.bin\n"},
      {"doubled and trailing slashes",
       {{"dir/a.bin", 1000}},
       {"dir//a.bin/"},
       "Starting on dir/a.bin\n"
       "\tPart 1/1: 1000b\n"
       "\t\t1000b @ *\n"
       "dir/a.bin uploaded successfully.",
       "upload <id> opened for \"a.bin\", 1000 bytes in 1 parts\n"
       "part 1 of upload <id>: 1000 bytes arrived\n"
       "upload <id> finished: <out>/a.bin\n"},
      {"the same file twice",
       {{"a.bin", 10}},
       {"a.bin", "a.bin"},
       "Starting on a.bin\n"
       "\tPart 1/1: 10b\n"
       "\t\t10b @ *\n"
       "a.bin uploaded successfully.Starting on a.bin\n"
       "\tPart 1/1: 10b\n"
       "\t\t10b @ *\n"
       "a.bin uploaded successfully.",
       "upload <id> opened for \"a.bin\", 10 bytes in 1 parts\n"
       "part 1 of upload <id>: 10 bytes arrived\n"
       "upload <id> finished: <out>/a.bin\n"
       "upload <id> opened for \"a.bin\", 10 bytes in 1 parts\n"
       "part 1 of upload <id>: 10 bytes arrived\n"
       "upload <id> finished: <out>/a.bin\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> bytes;
    for (const auto& [relative, size] : c.files) {
      bytes[std::filesystem::path(relative).filename()] = makeFile(relative, size);
    }
    TempDir output;
    std::ostringstream log;
    auto settings = e2e::standInSettings(output.path(), 100000);
    settings.log = &log;
    standin::StandInService standIn(settings);

    const auto run = e2e::runUploader(work_.path(), c.arguments);

    SCOPED_TRACE(run.describe());
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_TRUE(e2e::outputMatches(run.out, c.out));
    EXPECT_EQ(run.err, "");
    // After the shutdown no thread of the stand-in writes any more.
    standIn.shutdown();
    // The temporary folder differs per case and the ids are unknown to the test, so both are
    // normalised before the log is compared whole.
    EXPECT_EQ(normalisedLog(log.str(), output.path().string()), c.log);
    for (const auto& [name, content] : bytes) {
      EXPECT_EQ(readFile(output.path() / name), content) << name;
    }
  }
}

// What a part server does with one request.
struct Answer {
  // Written after the whole body was read, unless the connection is closed first.
  std::string reply = RawHttpServer::reply("HTTP/1.1 200 OK");
  // When set: read this many body bytes, then close the connection without an answer.
  std::optional<std::size_t> closeAfter{};
};

// Which service the uploader finds on its port.
enum class Service { scripted, none, untrusted };

// The byte range of one part in its file: the scripted service hands it out, and the checks cut
// the expected body from the file with it.
struct Range {
  std::int64_t start;
  std::int64_t length;
};

// Runs against a service whose answers each case writes, with every part pointing at
// a raw HTTP server: the failures a real service would rarely give on purpose.
TEST_F(UploaderE2eTest, AbandonedFilesAndFailuresThatEndTheRun) {
  // Each case sets only what it needs; the defaults expect status 0, no service calls and no part
  // requests.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::size_t>> files{};
    std::vector<std::string> arguments{};
    // Files are cut into parts of this size, unless `parts` lists a file's ranges.
    std::int64_t partSize = 1000;
    // Listed ranges replace the cut by partSize for that file, so a case can hand out empty or
    // overlapping parts.
    std::map<std::string, std::vector<Range>> parts{};
    // The answers of the part server by request path "/<file name>/<part number>";
    // 200 for the others.
    std::map<std::string, Answer> answers{};
    Service service = Service::scripted;
    // The files whose upload call fails, and the status of every finished call.
    std::map<std::string, grpc::Status> uploadFails{};
    grpc::Status finished = grpc::Status::OK;

    std::string out{};
    // What standard error must contain; none: it must be empty.
    std::vector<std::string> errFacts{};
    int status = 0;
    // The calls the scripted service must have recorded, in the text calls() gives.
    std::vector<std::string> calls{};
    // The requests the part server got: path, and the body bytes it read (all of the
    // part's unless the connection was closed).
    std::vector<std::pair<std::string, std::size_t>> requests{};
  };
  // The status the b.bin upload call returns; its code and message must reach standard error.
  const grpc::Status refused(grpc::StatusCode::PERMISSION_DENIED, "no uploads for b.bin today");
  // A failing part abandons its file and the run goes on to the next, ending with status 1; only
  // 200 counts, so 201 and 204 fail like 500. A failing gRPC call, connection, certificate or an
  // argument naming no file ends the run at once, so later files never start. In "connection
  // closed", 8 << 20 = 8388608 bytes cut at 4 << 20 make two 4mb parts; the server reads 100000
  // bytes of part 1 and hangs up, so neither part 2 nor finished for a.bin happens.
  const std::vector<Case> cases = {
      {.name = "status 500 for part 2 of 3: part 3 and finished are skipped, the next file "
               "goes up, and the run fails",
       .files = {{"a.bin", 3000}, {"b.bin", 1000}},
       .arguments = {"a.bin", "b.bin"},
       .answers = {{"/a.bin/2", {RawHttpServer::reply("HTTP/1.1 500 Internal Server Error")}}},
       .out = "Starting on a.bin\n"
              "\tPart 1/3: 1000b\n"
              "\t\t1000b @ *\n"
              "\tPart 2/3: 1000b\n"
              "\t\t1000b @ *\n"
              "Upload failed! HTTP/1.1 500 Internal Server Error\n"
              "Starting on b.bin\n"
              "\tPart 1/1: 1000b\n"
              "\t\t1000b @ *\n"
              "b.bin uploaded successfully.",
       .status = 1,
       .calls = {"upload(a.bin, 3000)", "upload(b.bin, 1000)", "finished(id-b.bin)"},
       .requests = {{"/a.bin/1", 1000}, {"/a.bin/2", 1000}, {"/b.bin/1", 1000}}},
      {.name = "201 is no success",
       .files = {{"a.bin", 1000}},
       .arguments = {"a.bin"},
       .answers = {{"/a.bin/1", {RawHttpServer::reply("HTTP/1.1 201 Created")}}},
       .out = "Starting on a.bin\n\tPart 1/1: 1000b\n\t\t1000b @ *\n"
              "Upload failed! HTTP/1.1 201 Created\n",
       .status = 1,
       .calls = {"upload(a.bin, 1000)"},
       .requests = {{"/a.bin/1", 1000}}},
      {.name = "204 is no success",
       .files = {{"a.bin", 1000}},
       .arguments = {"a.bin"},
       .answers = {{"/a.bin/1", {"HTTP/1.1 204 No Content\r\n\r\n"}}},
       .out = "Starting on a.bin\n\tPart 1/1: 1000b\n\t\t1000b @ *\n"
              "Upload failed! HTTP/1.1 204 No Content\n",
       .status = 1,
       .calls = {"upload(a.bin, 1000)"},
       .requests = {{"/a.bin/1", 1000}}},
      {.name = "status line without reason phrase",
       .files = {{"a.bin", 1000}, {"b.bin", 1000}},
       .arguments = {"a.bin", "b.bin"},
       .answers = {{"/a.bin/1", {RawHttpServer::reply("HTTP/1.1 500 ")}},
                   {"/b.bin/1", {RawHttpServer::reply("HTTP/1.1 503")}}},
       .out = "Starting on a.bin\n\tPart 1/1: 1000b\n\t\t1000b @ *\n"
              "Upload failed! HTTP/1.1 500 \n"
              "Starting on b.bin\n\tPart 1/1: 1000b\n\t\t1000b @ *\n"
              "Upload failed! HTTP/1.1 503 \n",
       .status = 1,
       .calls = {"upload(a.bin, 1000)", "upload(b.bin, 1000)"},
       .requests = {{"/a.bin/1", 1000}, {"/b.bin/1", 1000}}},
      {.name = "connection closed in the middle of a part",
       .files = {{"a.bin", 8 << 20}, {"b.bin", 1000}},
       .arguments = {"a.bin", "b.bin"},
       .partSize = 4 << 20,
       .answers = {{"/a.bin/1", {.closeAfter = 100000}}},
       .out = "Starting on a.bin\n"
              "\tPart 1/2: 4mb\n"
              "\t\t* @ *\n"
              "Failed to upload\n"
              "Starting on b.bin\n"
              "\tPart 1/1: 1000b\n"
              "\t\t1000b @ *\n"
              "b.bin uploaded successfully.",
       .errFacts = {"PUT", "/a.bin/1"},
       .status = 1,
       .calls = {"upload(a.bin, 8388608)", "upload(b.bin, 1000)", "finished(id-b.bin)"},
       .requests = {{"/a.bin/1", 100000}, {"/b.bin/1", 1000}}},
      {.name = "a part of length 0",
       .files = {{"a.bin", 1000}},
       .arguments = {"a.bin"},
       .parts = {{"a.bin", {{0, 0}, {0, 1000}, {1000, 0}}}},
       .out = "Starting on a.bin\n"
              "\tPart 1/3: 0b\n"
              "\t\t0b @ 0b/s\n"
              "\tPart 2/3: 1000b\n"
              "\t\t1000b @ *\n"
              "\tPart 3/3: 0b\n"
              "\t\t0b @ 0b/s\n"
              "a.bin uploaded successfully.",
       .calls = {"upload(a.bin, 1000)", "finished(id-a.bin)"},
       .requests = {{"/a.bin/1", 0}, {"/a.bin/2", 1000}, {"/a.bin/3", 0}}},
      {.name = "the root directory",
       .arguments = {"/", "a.bin"},
       .out = "Starting on /\n",
       .errFacts = {"names no file"},
       .status = 1},
      // It names the working directory, a directory, which no message could show.
      {.name = "an empty argument",
       .files = {{"a.bin", 1000}},
       .arguments = {"", "a.bin"},
       .out = "Starting on \n",
       .errFacts = {"An empty argument (\"\") names no file"},
       .status = 1},
      {.name = "the upload call fails for the second of three files",
       .files = {{"a.bin", 1000}, {"b.bin", 1000}, {"c.bin", 1000}},
       .arguments = {"a.bin", "b.bin", "c.bin"},
       .uploadFails = {{"b.bin", refused}},
       .out = "Starting on a.bin\n\tPart 1/1: 1000b\n\t\t1000b @ *\n"
              "a.bin uploaded successfully.Starting on b.bin\n",
       .errFacts = {"PERMISSION_DENIED", "no uploads for b.bin today"},
       .status = 1,
       .calls = {"upload(a.bin, 1000)", "finished(id-a.bin)", "upload(b.bin, 1000)"},
       .requests = {{"/a.bin/1", 1000}}},
      {.name = "no service listens",
       .files = {{"a.bin", 1000}},
       .arguments = {"a.bin", "a.bin"},
       .service = Service::none,
       .out = "Starting on a.bin\n",
       .errFacts = {"UNAVAILABLE", "Connection refused"},
       .status = 1},
      {.name = "the service's certificate is not in the bundle",
       .files = {{"a.bin", 1000}},
       .arguments = {"a.bin", "a.bin"},
       .service = Service::untrusted,
       .out = "Starting on a.bin\n",
       .errFacts = {"UNAVAILABLE", "certificate verify failed"},
       .status = 1},
      {.name = "the finished call fails",
       .files = {{"a.bin", 2000}, {"b.bin", 1000}},
       .arguments = {"a.bin", "b.bin"},
       .finished = grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "part 2 never came"),
       .out = "Starting on a.bin\n"
              "\tPart 1/2: 1000b\n\t\t1000b @ *\n"
              "\tPart 2/2: 1000b\n\t\t1000b @ *\n",
       .errFacts = {"FAILED_PRECONDITION", "part 2 never came"},
       .status = 1,
       .calls = {"upload(a.bin, 2000)", "finished(id-a.bin)"},
       .requests = {{"/a.bin/1", 1000}, {"/a.bin/2", 1000}}},
  };
  // A CA the uploader's bundle does not hold, made once for all cases; the localhost certificate
  // it issues serves the untrusted case.
  const TestPki otherCa;
  const TestPki::Issued untrusted = otherCa.issueServer("localhost", "127.0.0.1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> bytes;
    for (const auto& [name, size] : c.files) bytes[name] = makeFile(name, size);
    // The same ranges serve the script and the checks: listed ones first, else cut by partSize,
    // e.g. 3000 bytes give {0, 1000}, {1000, 1000}, {2000, 1000} and 2500 bytes would end with
    // {2000, 500}; 0 bytes give no range.
    auto rangesOf = [&c](const std::string& name, std::int64_t size) {
      if (auto listed = c.parts.find(name); listed != c.parts.end()) return listed->second;
      std::vector<Range> ranges;
      for (std::int64_t start = 0; start < size; start += c.partSize) {
        ranges.push_back({start, std::min(c.partSize, size - start)});
      }
      return ranges;
    };

    // Each connection may carry several PUTs in a row; the loop ends when no further head comes,
    // when a write fails, or after a deliberate close.
    RawHttpServer parts([&c](RawHttpServer::Connection& connection) {
      while (auto head = connection.readHead()) {
        const RawHttpServer::Request request{.head = *head, .body = ""};
        const std::string line = request.requestLine();
        // The path lies between the first and last space of the request line: "PUT /a.bin/2
        // HTTP/1.1" gives "/a.bin/2", the key into answers.
        const std::string path =
            line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        const auto found = c.answers.find(path);
        // Paths without an entry get the default Answer, a 200 reply after the whole body.
        const Answer answer = found == c.answers.end() ? Answer{} : found->second;
        if (answer.closeAfter) {
          // Reads only part of the body and hangs up without a reply, so the uploader's PUT fails
          // mid-part.
          connection.readBody(*answer.closeAfter);
          connection.close();
          return;
        }
        // Reads the declared body before replying, so the connection stays in step for the next
        // request; no Content-Length counts as an empty body.
        connection.readBody(std::stoul(request.header("Content-Length").value_or("0")));
        if (!connection.write(answer.reply)) return;
      }
    });
    // Left empty for Service::none, so nothing listens on the port and the uploader meets a
    // refused connection. Declared after parts, so it goes away first while the part server its
    // script refers to still exists.
    std::optional<ScriptedUploadService> service;
    if (c.service != Service::none) {
      ScriptedUploadService::Settings settings{
          .upload =
              [&](const auto& request, auto& response) {
                // A listed file fails before any part is handed out, so no part request for it is
                // expected.
                if (auto fails = c.uploadFails.find(request.filename());
                    fails != c.uploadFails.end()) {
                  return fails->second;
                }
                // The id "id-<name>" is what the expected finished calls name.
                response.set_id("id-" + request.filename());
                int number = 0;
                // Parts are numbered from 1, and each URL path /<name>/<number> is the key the
                // part server answers by.
                for (const Range& range : rangesOf(request.filename(), request.size())) {
                  ScriptedUploadService::addPart(
                      response,
                      parts.url("/" + request.filename() + "/" + std::to_string(++number)),
                      range.start, range.length);
                }
                return grpc::Status::OK;
              },
          .finished = [&](const auto&) { return c.finished; }};
      // Served with the other CA's certificate, which the uploader rejects with "certificate
      // verify failed".
      if (c.service == Service::untrusted) {
        settings.certificateChain = untrusted.certificatePem;
        settings.privateKey = untrusted.privateKeyPem;
      }
      // Listens before the uploader runs, and stops when the optional goes away at the end of the
      // case.
      service.emplace(std::move(settings));
    }

    const auto run = e2e::runUploader(work_.path(), c.arguments);

    SCOPED_TRACE(run.describe());
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_TRUE(e2e::outputMatches(run.out, c.out));
    EXPECT_TRUE(e2e::errorsMatch(run.err, c.errFacts));
    // Without a service there are no calls to compare.
    if (service) {
      EXPECT_EQ(service->calls(), c.calls);
    }
    const auto received = parts.requests();
    // ASSERT, so the index loop below never reads past either list.
    ASSERT_EQ(received.size(), c.requests.size());
    for (std::size_t i = 0; i < received.size(); ++i) {
      const auto& [path, bodyRead] = c.requests[i];
      const auto& request = received[i];
      EXPECT_EQ(request.requestLine(), "PUT " + path + " HTTP/1.1");
      // "/a.bin/2" gives the name "a.bin" and part 2, whose range is element 1 of the same ranges
      // the script handed out.
      const std::string name = path.substr(1, path.rfind('/') - 1);
      const std::size_t number = std::stoul(path.substr(path.rfind('/') + 1));
      const Range range = rangesOf(name, static_cast<std::int64_t>(bytes[name].size()))[number - 1];
      // Content-Length must be the whole range even where the server hung up early.
      EXPECT_EQ(request.header("Content-Length"), std::to_string(range.length)) << path;
      EXPECT_EQ(request.header("Content-Type"), "application/octet-stream") << path;
      // Only the bytes the server read are compared: for the closed connection, the first 100000
      // bytes of a.bin. The == inside EXPECT_TRUE keeps a mismatch from printing bodies of up to
      // 100000 bytes.
      EXPECT_TRUE(request.body == bytes[name].substr(range.start, bodyRead)) << path;
    }
  }
}

}  // namespace
}  // namespace com::corvanta::upload::test
