// The real uploader against a service and part servers that answer wrongly or with
// hostile intent, one row of the table per case. Every run uploads two files: the
// hostile one, whose answer the row writes, and a plain one after it, so each row also
// shows whether the failure abandons the file (the run goes on, status 1) or ends the
// run (the second file is never started). Whatever happens, the uploader must end with
// the row's outcome, never print the secret of a part URL, never contact a host the
// answers merely mention, and never create or change a local file.
#include <sys/socket.h>
#include <sys/stat.h>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/e2e/E2eEnvironment.h"
#include "tests/e2e/ScriptedUploadService.h"
#include "tests/support/FileContents.h"
#include "tests/support/OpenSockets.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

namespace com::corvanta::upload::test {
namespace {

using UploadResponse = ScriptedUploadService::UploadResponse;

// Every part URL carries it; it must never reach the console.
const std::string kSecret = "topsecret";
const std::string kQuery = "?X-Signature=" + kSecret;
const std::string kOk = RawHttpServer::reply("HTTP/1.1 200 OK");
// How the service call fails when its answer cannot be decoded.
const std::string kUndecodable = "INTERNAL: Invalid protobuf byte sequence";

// What the answers of a row may point at.
struct Scene {
  // A URL of the part server, with the secret query.
  std::string partUrl;
  // "127.0.0.1:<port>" of a server that no request may ever reach.
  std::string bystander;
  // A folder with one file, "existing.bin"; nothing in it may change.
  std::filesystem::path victims;
  // A URL of the part server for the part of the next file, in rows that send it there.
  std::string nextFileUrl;
};

// Which certificate the service presents.
enum class ServiceCertificate {
  kBuiltIn,
  // Issued by the CA of the bundle, for the host the uploader calls.
  kBundleCaForLocalhost,
  // Issued by the CA of the bundle, for another host.
  kBundleCaForOtherHost,
  // Issued for the host the uploader calls by a CA outside the bundle.
  kForeignCa,
};

// When the service drops the uploader's connection.
enum class Cut { kNever, kDuringUpload, kDuringFinished };

struct Row {
  std::string name{};
  // Fills the service's answer for the hostile file.
  std::function<void(const Scene&, UploadResponse&)> answer{};
  // Standard output of the whole run; progress lines as "\t\t<size> @ *", or "\t\t* @ *"
  // where the size depends on timing.
  std::string out{};
  int status = 0;
  // Texts that the failure report on standard error must hold; none: no report.
  std::vector<std::string> errFacts{};
  // What the service received, as ScriptedUploadService::calls() shows it.
  std::vector<std::string> calls{};
  // What the part server received, one summary() per request.
  std::vector<std::string> received{};
  // The part server received either `received` or nothing at all. A request whose body
  // fails at its first read leaves its head on the wire or not, depending on the HTTP
  // library: libcurl 7 sends the head before it reads the body, libcurl 8 sends it
  // together with the first body bytes.
  bool headMayStayUnsent = false;
  std::size_t fileSize = 1000;
  RawHttpServer::Handler partServer = RawHttpServer::answerEach(kOk);
  ServiceCertificate certificate = ServiceCertificate::kBuiltIn;
  Cut cut = Cut::kNever;
  // The part server stops taking the body at a moment of its own choosing: how many body
  // bytes it received depends on timing and is not compared.
  bool bodyCutAnywhere = false;
  // How long the uploader may take before it counts as hung and is killed.
  std::chrono::seconds safetyLimit = e2e::kSafetyLimit;
  // The next file has one part too, sent to the part server: it must go out on a new
  // connection (a healthy one: partServer serves the first connection only).
  bool nextFileOnPartServer = false;
};

// Test names show the row's name only.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// One part of the answer, with the id the service gives every upload.
std::function<void(const Scene&, UploadResponse&)> onePart(
    std::function<std::string(const Scene&)> url, std::int64_t start, std::int64_t length) {
  return [url, start, length](const Scene& scene, UploadResponse& response) {
    response.set_id("hostile-id");
    ScriptedUploadService::addPart(response, url(scene), start, length);
  };
}

// Raw bytes appended to the answer as one more field 2, the `parts` of the schema.
std::function<void(const Scene&, UploadResponse&)> rawPart(std::string bytes) {
  return [bytes](const Scene& scene, UploadResponse& response) {
    response.set_id("hostile-id");
    ScriptedUploadService::addPart(response, scene.partUrl, 0, 1000);
    response.GetReflection()->MutableUnknownFields(&response)->AddLengthDelimited(2, bytes);
  };
}

// A request as the part server received it: the request line, the declared length and,
// when `withBody`, the number of body bytes that arrived.
std::string summary(const RawHttpServer::Request& request, bool withBody) {
  std::string text =
      request.requestLine() + " | " + request.header("Content-Length").value_or("no length");
  if (withBody) text += " | " + std::to_string(request.body.size());
  return text;
}

// The summary of a PUT to the part URL that declared `length` and delivered `bodyBytes`,
// and of one whose delivered bytes are not compared.
std::string put(const std::string& length, std::size_t bodyBytes) {
  return "PUT /p" + kQuery + " HTTP/1.1 | " + length + " | " + std::to_string(bodyBytes);
}
std::string putCut(const std::string& length) {
  return "PUT /p" + kQuery + " HTTP/1.1 | " + length;
}

// The next file's part and lines, in rows that send it to the part server.
const std::string kNextFilePut = "PUT /next HTTP/1.1 | 10 | 10";
const std::string kNextFileOnPartServerOut =
    "Starting on after.bin\n\tPart 1/1: 10b\n\t\t10b @ *\nafter.bin uploaded successfully.";

// Everything under `root`: per path its kind, size, modification and change times
// in nanoseconds, and the bytes of regular files.
using Snapshot =
    std::map<std::string, std::tuple<int, std::int64_t, std::int64_t, std::int64_t, std::string>>;

Snapshot snapshot(const std::filesystem::path& root) {
  Snapshot all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    const auto nanos = [](const timespec& t) {
      return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    all[entry.path().lexically_relative(root).string()] = {
        static_cast<int>(info.st_mode & S_IFMT), static_cast<std::int64_t>(info.st_size),
        nanos(info.st_mtim), nanos(info.st_ctim),
        S_ISREG(info.st_mode) ? readFile(entry.path()) : std::string()};
  }
  return all;
}

// Bytes that differ from one offset to the next.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
  return bytes;
}

// Cuts every connection that the service has accepted, as a dying host or a broken
// network would, while the call that does it is still being served.
void cutServiceConnections() {
  for (const int fd :
       open_sockets::acceptedOnPort(static_cast<std::uint16_t>(e2e::servicePort()))) {
    ::shutdown(fd, SHUT_RDWR);
  }
}

ScriptedUploadService::Settings serviceSettings(const Row& row, const Scene& scene) {
  ScriptedUploadService::Settings settings;
  settings.upload = [&row, scene](const auto& request, UploadResponse& response) {
    if (request.filename() == "after.bin") {
      response.set_id("after-id");
      if (row.nextFileOnPartServer)
        ScriptedUploadService::addPart(response, scene.nextFileUrl, 0, 10);
      return grpc::Status::OK;
    }
    row.answer(scene, response);
    if (row.cut == Cut::kDuringUpload) cutServiceConnections();
    return grpc::Status::OK;
  };
  settings.finished = [&row](const auto& request) {
    if (row.cut == Cut::kDuringFinished && request.uploadid() == "hostile-id") {
      cutServiceConnections();
    }
    return grpc::Status::OK;
  };
  if (row.certificate != ServiceCertificate::kBuiltIn) {
    const std::filesystem::path pki(UPLOADER_E2E_PKI_DIR);
    const TestPki bundleCa(readFile(pki / "ca.crt"), readFile(pki / "ca.key"));
    const TestPki foreignCa;
    const TestPki::Issued issued = row.certificate == ServiceCertificate::kBundleCaForLocalhost
                                       ? bundleCa.issueServer("localhost")
                                   : row.certificate == ServiceCertificate::kBundleCaForOtherHost
                                       ? bundleCa.issueServer("uploads.other.example")
                                       : foreignCa.issueServer("localhost", "127.0.0.1");
    settings.certificateChain = issued.certificatePem;
    settings.privateKey = issued.privateKeyPem;
  }
  return settings;
}

// The paths under which `after` differs from `before`, one per line.
std::string differences(const Snapshot& before, const Snapshot& after) {
  std::string paths;
  for (const auto& [path, state] : before) {
    const auto found = after.find(path);
    if (found == after.end()) {
      paths += "gone: " + path + "\n";
    } else if (found->second != state) {
      paths += "changed: " + path + "\n";
    }
  }
  for (const auto& [path, state] : after) {
    if (!before.contains(path)) paths += "new: " + path + "\n";
  }
  return paths;
}

std::vector<Row> table() {
  const std::string start = "Starting on hostile.bin\n";
  const std::string failed = "Failed to upload\n";
  const std::string hostile = "upload(hostile.bin, 1000)";
  const std::vector<std::string> hostileAbandoned = std::vector{hostile} + kNextFileCalls;
  const auto partUrl = [](const Scene& s) { return s.partUrl; };
  // A part URL that is refused before anything is sent, whatever it names.
  const auto refusedUrl = [&](std::string name, std::function<std::string(const Scene&)> url,
                              std::string reason) {
    return Row{
        .name = std::move(name),
        .answer = onePart(std::move(url), 0, 1000),
        .out = start + "\tPart 1/1: 1000b\n\t\t0b @ *\n" + failed + kNextFileOut,
        .status = 1,
        .errFacts = {std::move(reason)},
        .calls = hostileAbandoned,
    };
  };
  const auto invalidUrl = [&](std::string name, std::string path) {
    return Row{
        .name = std::move(name),
        .answer = onePart([path](const Scene& s) { return s.partUrl + path; }, 0, 1000),
        .out = start + "\tPart 1/1: 1000b\n",
        .status = 1,
        .errFacts = {"Not a valid URL"},
        .calls = {hostile},
    };
  };
  // A range that no file has: the part line, then the report, and the run ends.
  const auto invalidRange = [&](std::string name, std::int64_t offset, std::int64_t length,
                                std::string lengthText, std::string fact) {
    return Row{
        .name = std::move(name),
        .answer = onePart(partUrl, offset, length),
        .out = start + "\tPart 1/1: " + lengthText + "\n",
        .status = 1,
        .errFacts = {std::move(fact)},
        .calls = {hostile},
    };
  };
  // A range that reaches past the end of the file: the body ends before its declared
  // length at its first read, so the request is dropped before any body byte leaves (at
  // most its head does) and the file is abandoned.
  const auto pastTheEnd = [&](std::string name, std::int64_t offset, std::int64_t length,
                              std::string lengthText, std::int64_t delivered) {
    const std::string declared = std::to_string(length);
    return Row{
        .name = std::move(name),
        .answer = onePart(partUrl, offset, length),
        .out = start + "\tPart 1/1: " + lengthText + "\n\t\t" + std::to_string(delivered) +
               "b @ *\n" + failed + kNextFileOut,
        .status = 1,
        .errFacts = {"ended after " + std::to_string(delivered) + " of its " + declared + " bytes"},
        .calls = hostileAbandoned,
        .received = {put(declared, 0)},
        .headMayStayUnsent = true,
    };
  };
  // An answer that cannot be decoded fails the call and ends the run.
  const auto undecodable = [&](std::string name,
                               std::function<void(const Scene&, UploadResponse&)> answer,
                               std::vector<std::string> facts) {
    return Row{
        .name = std::move(name),
        .answer = std::move(answer),
        .out = start,
        .status = 1,
        .errFacts = std::move(facts),
        .calls = {hostile},
    };
  };
  const auto untrusted = [&](std::string name, ServiceCertificate certificate, std::string fact) {
    return Row{
        .name = std::move(name),
        .answer = onePart(partUrl, 0, 1000),
        .out = start,
        .status = 1,
        .errFacts = {"UNAVAILABLE", std::move(fact)},
        .certificate = certificate,
    };
  };
  // A part of 8 MiB (unless `size` says otherwise), more than the connection buffers
  // hold, whose server stops taking the body part way through: how far the body got
  // depends on timing. With `nextFileOnPartServer`, the next file goes to the same
  // server and must not be held or failed by what this exchange left behind.
  const auto largeBodyCut = [&](std::string name, std::string outcome,
                                std::vector<std::string> facts, RawHttpServer::Handler server,
                                std::size_t size = 8 << 20, bool nextFileOnPartServer = false) {
    const std::string declared = std::to_string(size);
    Row row{
        .name = std::move(name),
        .answer = onePart(partUrl, 0, size),
        .out = start + "\tPart 1/1: " + std::to_string(size >> 20) + "mb\n\t\t* @ *\n" + outcome +
               (nextFileOnPartServer ? kNextFileOnPartServerOut : kNextFileOut),
        .status = 1,
        .errFacts = std::move(facts),
        .calls = std::vector<std::string>{"upload(hostile.bin, " + declared + ")"} + kNextFileCalls,
        .received = {putCut(declared)},
        .fileSize = size,
        .partServer = std::move(server),
        .bodyCutAnywhere = true,
        .nextFileOnPartServer = nextFileOnPartServer,
    };
    if (nextFileOnPartServer) row.received.push_back(kNextFilePut);
    return row;
  };
  // A part of 16 MiB (unless `size` says otherwise) answered by `answer` as soon as its
  // head has arrived, after which the server does `then`. Most of the part cannot have
  // been written when the answer comes, so a 200 cannot count.
  const auto earlyAnswer = [&](std::string name, std::string answer,
                               std::function<void(RawHttpServer::Connection&)> then,
                               std::string outcome, std::vector<std::string> facts,
                               std::size_t size = 16 << 20) {
    return largeBodyCut(
        std::move(name), std::move(outcome), std::move(facts),
        [answer, then](RawHttpServer::Connection& connection) {
          if (!connection.readHead()) return;
          connection.write(answer);
          then(connection);
        },
        size, true);
  };
  const auto holdUnread = [](RawHttpServer::Connection& connection) { connection.holdUnread(); };
  const auto reset = [](RawHttpServer::Connection& connection) { connection.close(); };
  const auto readToEnd = [](RawHttpServer::Connection& connection) { connection.readToEnd(); };
  const std::vector<std::string> earlyOk = {"with \"HTTP/1.1 200 OK\" after only",
                                            "bytes had been written"};
  const auto redirect = [&](std::string name, std::string statusLine, std::string location) {
    return Row{
        .name = std::move(name),
        .answer = onePart(partUrl, 0, 1000),
        .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\nUpload failed! " + statusLine + "\n" +
               kNextFileOut,
        .status = 1,
        .calls = hostileAbandoned,
        .received = {put("1000", 1000)},
        .partServer =
            [statusLine, location](RawHttpServer::Connection& connection) {
              if (!connection.readRequest()) return;
              connection.write(statusLine + "\r\nLocation: " + location +
                               "\r\nContent-Length: 0\r\n\r\n");
              connection.readToEnd();
            },
    };
  };

  std::string partLines;
  std::vector<std::string> emptyPuts;
  constexpr int kManyParts = 100000;
  for (int i = 1; i <= kManyParts; ++i) {
    partLines += "\tPart " + std::to_string(i) + "/100000: 0b\n\t\t0b @ *\n";
    emptyPuts.push_back("PUT /p HTTP/1.1 | 0 | 0");
  }

  std::vector<Row> rows = {
      refusedUrl(
          "FileUrlOfAnExistingFile",
          [](const Scene& s) { return "file://" + (s.victims / "existing.bin").string() + kQuery; },
          "Unsupported URL scheme \"file\""),
      refusedUrl(
          "FileUrlOfANewFile",
          [](const Scene& s) { return "FILE://" + (s.victims / "new.bin").string() + kQuery; },
          "Unsupported URL scheme \"FILE\""),
  };
  // Schemes that the HTTP library could speak to the bystander's port.
  for (const std::string scheme : {"ftp", "gopher", "dict", "scp"}) {
    rows.push_back(refusedUrl(
        static_cast<char>(std::toupper(scheme[0])) + scheme.substr(1) + "Url",
        [scheme](const Scene& s) { return scheme + "://" + s.bystander + "/p" + kQuery; },
        "Unsupported URL scheme \"" + scheme + "\""));
  }
  const std::vector<Row> rest = {
      // What a lenient client would take for "localhost" with the scheme guessed.
      refusedUrl(
          "HostAndPortWithoutScheme",
          [](const Scene& s) {
            return "localhost:" + s.bystander.substr(s.bystander.find(':') + 1) + "/p" + kQuery;
          },
          "Unsupported URL scheme \"localhost\""),
      refusedUrl(
          "NetworkPathWithoutScheme",
          [](const Scene& s) { return "//" + s.bystander + "/p" + kQuery; },
          "The URL has no scheme"),
      refusedUrl(
          "HostAndPathWithoutScheme", [](const Scene&) { return "127.0.0.1/p" + kQuery; },
          "The URL has no scheme"),
      refusedUrl(
          "HttpWithoutHost", [](const Scene&) { return "http:///p" + kQuery; },
          "The URL has no host"),

      invalidUrl("UrlWithASpace", " x"),
      invalidUrl("UrlWithAControlCharacter", std::string("\x01", 1)),
      invalidUrl("UrlInjectingAHeader", "\r\nX-Injected: 1"),

      invalidRange("NegativeStart", -1, 10, "10b", "read position must be non-negative"),
      invalidRange("NegativeLength", 0, -5, "-5b", "limit must be non-negative"),
      pastTheEnd("StartPastTheEnd", 5000, 100, "100b", 0),
      pastTheEnd("LengthPastTheEnd", 900, 500, "500b", 100),
      pastTheEnd("LengthOfTwoToThe62", 0, std::int64_t{1} << 62, "4.2E9gb", 1000),
      Row{
          .name = "HundredThousandEmptyParts",
          .answer =
              [](const Scene& s, UploadResponse& response) {
                response.set_id("hostile-id");
                // Nothing but a short url per part keeps the answer below the receive
                // limit of the service channel.
                const std::string url = s.partUrl.substr(0, s.partUrl.find('?'));
                for (int i = 0; i < kManyParts; ++i) response.add_parts()->set_url(url);
              },
          .out = start + partLines + "hostile.bin uploaded successfully." + kNextFileOut,
          .status = 0,
          .calls = std::vector<std::string>{hostile, "finished(hostile-id)"} + kNextFileCalls,
          .received = emptyPuts,
          // A few seconds in a plain build, several times that under the sanitizers on a
          // busy machine.
          .safetyLimit = std::chrono::seconds(100),
      },

      undecodable("IdWithInvalidUtf8",
                  [](const Scene& s, UploadResponse& response) {
                    response.set_id("\xc3\x28");
                    ScriptedUploadService::addPart(response, s.partUrl, 0, 1000);
                  },
                  {kUndecodable, "invalid UTF-8"}),
      undecodable("UrlWithInvalidUtf8",
                  [](const Scene& s, UploadResponse& response) {
                    response.set_id("hostile-id");
                    ScriptedUploadService::addPart(response, s.partUrl + "\xc3\x28", 0, 1000);
                  },
                  {kUndecodable, "invalid UTF-8"}),
      // A url of 32 bytes of which only 4 arrive.
      undecodable("PartCutShort", rawPart(std::string("\x12\x20http", 6)),
                  {kUndecodable, "the input ended unexpectedly"}),
      // Field 1 as an end-group tag, with no group open.
      undecodable("PartEndingOnAnEndGroupTag", rawPart(std::string("\x0c", 1)),
                  {kUndecodable, "end-group tag did not match"}),
      undecodable("AnswerLargerThanTheReceiveLimit",
                  [](const Scene& s, UploadResponse& response) {
                    response.set_id(std::string(5 * 1024 * 1024, 'x'));
                    ScriptedUploadService::addPart(response, s.partUrl, 0, 1000);
                  },
                  {"RESOURCE_EXHAUSTED: Received message larger than max"}),

      Row{
          .name = "EmptyId",
          .answer =
              [](const Scene& s, UploadResponse& response) {
                ScriptedUploadService::addPart(response, s.partUrl, 0, 1000);
              },
          .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\nhostile.bin uploaded successfully." +
                 kNextFileOut,
          .status = 0,
          .calls = std::vector<std::string>{hostile, "finished()"} + kNextFileCalls,
          .received = {put("1000", 1000)},
      },

      Row{
          .name = "ConnectionCutDuringUpload",
          .answer = onePart(partUrl, 0, 1000),
          .out = start,
          .status = 1,
          .errFacts = {"UNAVAILABLE: Socket closed"},
          .calls = {hostile},
          .cut = Cut::kDuringUpload,
      },
      Row{
          .name = "ConnectionCutDuringFinished",
          .answer = onePart(partUrl, 0, 1000),
          .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\n",
          .status = 1,
          .errFacts = {"UNAVAILABLE: Socket closed"},
          .calls = {hostile, "finished(hostile-id)"},
          .received = {put("1000", 1000)},
          .cut = Cut::kDuringFinished,
      },
      untrusted("CertificateForAnotherHost", ServiceCertificate::kBundleCaForOtherHost,
                "Peer name localhost is not in peer certificate"),
      untrusted("CertificateFromACaOutsideTheBundle", ServiceCertificate::kForeignCa,
                "certificate verify failed"),
      // The control of the two rows before: the same CA, the right host.
      Row{
          .name = "CertificateFromTheBundleCaForThisHost",
          .answer = onePart(partUrl, 0, 1000),
          .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\nhostile.bin uploaded successfully." +
                 kNextFileOut,
          .status = 0,
          .calls = std::vector<std::string>{hostile, "finished(hostile-id)"} + kNextFileCalls,
          .received = {put("1000", 1000)},
          .certificate = ServiceCertificate::kBundleCaForLocalhost,
      },

      largeBodyCut("PartServerClosingMidBody", failed, {"PUT http://127.0.0.1:"},
                   [](RawHttpServer::Connection& connection) {
                     if (!connection.readHead()) return;
                     connection.readBody(1000);
                     connection.close();
                   }),
      largeBodyCut("PartServerAnsweringBeforeReadingTheBody",
                   "Upload failed! HTTP/1.1 403 Forbidden\n", {},
                   [](RawHttpServer::Connection& connection) {
                     if (!connection.readHead()) return;
                     connection.write(RawHttpServer::reply("HTTP/1.1 403 Forbidden"));
                     connection.readToEnd();
                   }),
      // A 200 with a body of 2 MiB as soon as the head of a 64 MiB part arrives, and
      // nothing read after it: most of the part never left, so the 200 cannot count.
      largeBodyCut(
          "PartServerAnswering200BeforeReadingTheBody", failed,
          {"with \"HTTP/1.1 200 OK\" after only", "of its 67108864 bytes had been written"},
          [](RawHttpServer::Connection& connection) {
            if (!connection.readHead()) return;
            connection.write(RawHttpServer::reply("HTTP/1.1 200 OK", std::string(2 << 20, 'x')));
            connection.holdUnread();
          },
          64 << 20),
      // HTTP/1.1 lets a server answer first and read the body after, but a 200 that came
      // before the part was written cannot vouch for it.
      earlyAnswer("PartServerAnswering200FirstThenReadingTheBody", kOk, readToEnd, failed, earlyOk,
                  64 << 20),
      earlyAnswer("EarlyOkThenNothingRead", kOk, holdUnread, failed, earlyOk),
      // Whether the answer or the reset of the unread part reaches the uploader first is
      // the system's choice; either way the part failed.
      earlyAnswer("EarlyOkThenReset", kOk, reset, failed, {"PUT http://127.0.0.1:"}),
      earlyAnswer("EarlyCreatedThenNothingRead", RawHttpServer::reply("HTTP/1.1 201 Created"),
                  holdUnread, "Upload failed! HTTP/1.1 201 Created\n", {}),
      // A header that looks like a status line is a header: the early 200 stands.
      earlyAnswer("EarlyOkWithAHeaderLikeAStatusLine",
                  "HTTP/1.1 200 OK\r\nHTTP/1.1: 1\r\nContent-Length: 0\r\n\r\n", reset, failed,
                  {"PUT http://127.0.0.1:"}, 8 << 20),
      // A 200 after the whole part counts; a response body that never comes whole must
      // not hold the run, and its connection is not used again.
      Row{
          .name = "OkAfterThePartWithAHeldBody",
          .answer = onePart(partUrl, 0, 1000),
          .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\nhostile.bin uploaded successfully." +
                 kNextFileOnPartServerOut,
          .status = 0,
          .calls = std::vector<std::string>{hostile, "finished(hostile-id)"} + kNextFileCalls,
          .received = {put("1000", 1000), kNextFilePut},
          .partServer =
              [](RawHttpServer::Connection& connection) {
                if (!connection.readRequest()) return;
                connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
                connection.holdUnread();
              },
          .nextFileOnPartServer = true,
      },
      // What a server says reaches the terminal escaped: it cannot overwrite the failure
      // line with a success text of its own, nor hide what follows.
      Row{
          .name = "StatusLineWithControlCharacters",
          .answer = onePart(partUrl, 0, 1000),
          .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\n" +
                 "Upload failed! HTTP/1.1 500 x\\rhostile.bin uploaded successfully.\\x1b[8m\n" +
                 kNextFileOut,
          .status = 1,
          .calls = hostileAbandoned,
          .received = {put("1000", 1000)},
          .partServer = RawHttpServer::answerEach(
              RawHttpServer::reply("HTTP/1.1 500 x\rhostile.bin uploaded successfully.\x1b[8m")),
      },
      Row{
          .name = "PartServerAnsweringWithoutAStatusLine",
          .answer = onePart(partUrl, 0, 1000),
          .out = start + "\tPart 1/1: 1000b\n\t\t1000b @ *\n" + failed + kNextFileOut,
          .status = 1,
          .errFacts = {"PUT http://127.0.0.1:"},
          .calls = hostileAbandoned,
          .received = {put("1000", 1000)},
          .partServer =
              [](RawHttpServer::Connection& connection) {
                if (connection.readRequest()) connection.write("<html>no status line</html>\r\n");
              },
      },
      redirect("RedirectToAnotherServer", "HTTP/1.1 307 Temporary Redirect",
               "http://127.0.0.1:1/elsewhere"),
      redirect("RedirectToALocalFile", "HTTP/1.1 302 Found", "file:///etc/passwd"),
      redirect("PermanentRedirectWithoutReason", "HTTP/1.1 308 ", "/p2"),
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

class HostileAnswersTest : public ::testing::TestWithParam<Row> {};

TEST_P(HostileAnswersTest, EndsCleanlyWithTheOutcomeOfTheTable) {
  const Row& row = GetParam();
  TempDir root;
  const auto work = root.path() / "work";
  const auto victims = root.path() / "victims";
  std::filesystem::create_directories(work);
  std::filesystem::create_directories(victims);
  writeFile(work / "hostile.bin", pattern(row.fileSize));
  writeFile(work / "after.bin", pattern(10));
  writeFile(victims / "existing.bin", "original");
  const Snapshot before = snapshot(root.path());

  RawHttpServer parts(row.nextFileOnPartServer
                          ? [&row](RawHttpServer::Connection& connection) {
                              if (connection.index() == 0) {
                                row.partServer(connection);
                              } else {
                                RawHttpServer::answerEach(kOk)(connection);
                              }
                            }
                          : row.partServer);
  RawHttpServer bystander(RawHttpServer::answerEach(kOk));
  const Scene scene{parts.url("/p" + kQuery), "127.0.0.1:" + std::to_string(bystander.port()),
                    victims, parts.url("/next")};
  const auto run = [&] {
    ScriptedUploadService service(serviceSettings(row, scene));
    auto result = e2e::runUploader(work, {"hostile.bin", "after.bin"}, row.safetyLimit);
    EXPECT_EQ(service.calls(), row.calls);
    return result;
  }();

  SCOPED_TRACE(run.out.size() > 100000 ? "(output too long to show)" : run.describe());
  EXPECT_EQ(run.exitStatus, row.status);
  EXPECT_TRUE(e2e::outputMatches(run.out, row.out));
  // Standard error holds the failure report and nothing else: no library writes to it.
  EXPECT_TRUE(e2e::errorsMatch(run.err, row.errFacts));
  EXPECT_EQ(run.out.find(kSecret), std::string::npos);
  EXPECT_EQ(run.err.find(kSecret), std::string::npos);

  // The uploader has ended, so every handler ends soon; wait for what they still read.
  parts.release();
  parts.awaitHandlers();
  std::vector<std::string> received{};
  for (const auto& request : parts.requests()) {
    received.push_back(summary(request, !row.bodyCutAnywhere || request.connection > 0));
    // A connection left by a misbehaving exchange is never used again.
    if (request.requestLine().starts_with("PUT /next")) {
      EXPECT_GT(request.connection, 0);
    }
  }
  EXPECT_TRUE(received == row.received || (row.headMayStayUnsent && received.empty()))
      << ::testing::PrintToString(received).substr(0, 2000);
  EXPECT_EQ(bystander.connectionCount(), 0);

  // Nothing local was created, written or touched, the uploaded files included.
  EXPECT_EQ(differences(before, snapshot(root.path())), "");
}

INSTANTIATE_TEST_SUITE_P(Table, HostileAnswersTest, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace com::corvanta::upload::test
