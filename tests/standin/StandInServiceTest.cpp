/*
 * Drives a StandInService end to end. The fixture starts the service in a fresh temporary
 * directory, with a TLS certificate issued for "localhost" by a test PKI, and reaches its gRPC
 * side through a stub that trusts that PKI's CA. Each test opens uploads with upload, PUTs part
 * bytes to the returned URLs with libcurl or a raw socket, and calls finished. It then checks the
 * assembled file in the output folder and that the staging folder is left empty. A last test
 * spawns the built executable and checks its ready line and its exit on SIGTERM.
 */
#include "tests/standin/StandInService.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include "main.grpc.pb.h"
#include "tests/standin/UploadTable.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"

// The process environment, handed to posix_spawn so that the spawned executable inherits it.
extern char** environ;

namespace com::corvanta::upload::standin {
namespace {

namespace proto = ::com::corvanta::upload;
using test::readFile;
using test::TempDir;
using test::TestPki;

// Small enough that the sizes below give several parts: 3 * 1000 + 7 = 3007 bytes makes four
// parts, the last of them 7 bytes long.
constexpr std::int64_t kPartSize = 1000;

// Each byte's value depends on its position, so a part written at the wrong offset changes the
// file: byte 1 is 131, and byte 2 is 262 & 0xFF = 6. Byte 0 is NUL, which is why put passes an
// explicit body length.
std::string patternBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// The HTTP status of a PUT of body to url, sent with libcurl as a real client would.
long put(const std::string& url, const std::string& body) {
  // A fresh handle per call, so the threads of the concurrent test never share one.
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
  // The size is set explicitly on the next line, so bytes after a NUL are sent too and the body is
  // not cut at its first NUL.
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  // Discards the response body. Returning the full count tells libcurl that every byte was
  // handled; a smaller value would abort the transfer.
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION,
      +[](char*, size_t size, size_t count, void*) { return size * count; });
  long status = 0;
  const CURLcode result = curl_easy_perform(curl);
  // Read even after a failed transfer; the status then stays 0, which matches no expected status.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
  return status;
}

class StandInServiceTest : public ::testing::Test {
 protected:
  // libcurl's global setup runs once, before any test creates handles or the concurrent test
  // starts its threads.
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

  // The channel names "localhost", the name the server certificate was issued for, so the TLS
  // check against the test CA can succeed.
  StandInServiceTest() {
    const TestPki::Issued server = pki_.issueServer("localhost");
    StandInService::Settings settings;
    settings.certificateChain = server.certificatePem;
    settings.privateKey = server.privateKeyPem;
    settings.partSize = kPartSize;
    // Both folders lie inside dir_, so each test gets folders of its own.
    settings.outputDir = out();
    settings.stagingDir = staging();
    service_ = std::make_unique<StandInService>(settings);

    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = pki_.caCertificatePem();
    stub_ = proto::UploadService::NewStub(grpc::CreateChannel(
        "localhost:" + std::to_string(service_->grpcPort()), grpc::SslCredentials(tls)));
  }

  std::filesystem::path out() const { return dir_.path() / "out"; }
  std::filesystem::path staging() const { return dir_.path() / "staging"; }

  // Returns the status unchanged, for tests that expect a refusal; open is the variant for uploads
  // that must succeed.
  grpc::Status upload(const std::string& fileName, std::int64_t size,
                      proto::UploadResponse& response) {
    proto::UploadRequest request;
    request.set_filename(fileName);
    request.set_size(size);
    grpc::ClientContext context;
    return stub_->upload(&context, request, &response);
  }

  proto::UploadResponse open(const std::string& fileName, std::int64_t size) {
    proto::UploadResponse response;
    const grpc::Status status = upload(fileName, size, response);
    EXPECT_TRUE(status.ok()) << status.error_message();
    return response;
  }

  grpc::Status finished(const std::string& uploadId) {
    proto::FinishedRequest request;
    request.set_uploadid(uploadId);
    proto::FinishedResponse response;
    grpc::ClientContext context;
    return stub_->finished(&context, request, &response);
  }

  // Sends the slice of file that the part covers, as given by its start and length.
  static long putPart(const proto::Part& part, const std::string& file) {
    return put(part.url(), file.substr(part.start(), part.length()));
  }

  bool stagingIsEmpty() const { return std::filesystem::is_empty(staging()); }

  // Declared first, so it is constructed before the constructor body uses out() and staging(), and
  // destroyed only after service_ and stub_.
  TempDir dir_;
  TestPki pki_;
  std::unique_ptr<StandInService> service_;
  std::unique_ptr<proto::UploadService::Stub> stub_;
};

TEST_F(StandInServiceTest, PartsSentInAnyOrderAssembleTheFileByteForByte) {
  // Edge sizes: 0 bytes gives no parts, 1 and 999 bytes one short part, 1000 bytes exactly one
  // full part, and 3007 bytes three full parts plus one of 7 bytes.
  for (std::int64_t size : {0L, 1L, kPartSize - 1, kPartSize, 3 * kPartSize + 7}) {
    SCOPED_TRACE(size);
    const std::string file = patternBytes(static_cast<std::size_t>(size));
    const std::string name = "file-" + std::to_string(size) + ".bin";
    const proto::UploadResponse response = open(name, size);

    // The parts tile the file: contiguous, all of the part size but the last.
    std::int64_t next = 0;
    for (const proto::Part& part : response.parts()) {
      EXPECT_EQ(part.start(), next);
      EXPECT_EQ(part.length(), std::min(kPartSize, size - next));
      next += part.length();
    }
    EXPECT_EQ(next, size);
    // Rounds up: (3007 + 999) / 1000 = 4 parts, and (0 + 999) / 1000 = 0 parts for the empty file.
    EXPECT_EQ(response.parts_size(), (size + kPartSize - 1) / kPartSize);

    // Sends the last part first, so the file only comes out right if each part lands at its own
    // offset.
    for (int i = response.parts_size() - 1; i >= 0; --i) {
      EXPECT_EQ(putPart(response.parts(i), file), 200) << i;
    }
    const grpc::Status status = finished(response.id());
    ASSERT_TRUE(status.ok()) << status.error_message();
    EXPECT_EQ(readFile(out() / name), file);
    // A successful finish leaves nothing behind in the staging folder.
    EXPECT_TRUE(stagingIsEmpty());
  }
}

TEST_F(StandInServiceTest, MissingPartFailsFinishedAndMovesNothingUntilItArrives) {
  const std::string file = patternBytes(3 * kPartSize);
  const proto::UploadResponse response = open("a.bin", 3 * kPartSize);
  ASSERT_EQ(response.parts_size(), 3);
  EXPECT_EQ(putPart(response.parts(0), file), 200);
  EXPECT_EQ(putPart(response.parts(2), file), 200);

  grpc::Status status = finished(response.id());
  EXPECT_EQ(status.error_code(), grpc::StatusCode::FAILED_PRECONDITION);
  // Part numbers in messages are 1-based, so index 1, which was never sent, is reported as part 2.
  EXPECT_NE(status.error_message().find("parts have not arrived: 2"), std::string::npos)
      << status.error_message();
  // A refused finish leaves the output folder untouched.
  EXPECT_TRUE(std::filesystem::is_empty(out()));

  // The upload stays open: the late part completes it.
  EXPECT_EQ(putPart(response.parts(1), file), 200);
  status = finished(response.id());
  ASSERT_TRUE(status.ok()) << status.error_message();
  EXPECT_EQ(readFile(out() / "a.bin"), file);

  // A successful finish forgets the upload, so a second finish gets NOT_FOUND, just like an id
  // that never existed.
  EXPECT_EQ(finished(response.id()).error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(finished("no-such-upload").error_code(), grpc::StatusCode::NOT_FOUND);
}

TEST_F(StandInServiceTest, HostileNamesAndImpossibleSizesAreRefused) {
  // Each case breaks one rule. The names are empty, ".", "..", hold a "/", hold an embedded NUL
  // (the explicit length of 3 keeps it in the string) or are 256 bytes long. The sizes are
  // negative, or 10,000,001 bytes, which at 1000 bytes per part needs 10,001 parts, one more than
  // kMaxParts.
  const struct {
    std::string fileName;
    std::int64_t size;
  } cases[] = {
      {"", 1},
      {".", 1},
      {"..", 1},
      {"a/b", 1},
      {"../escape", 1},
      {"/etc/passwd", 1},
      {std::string("a\0b", 3), 1},
      {std::string(256, 'x'), 1},
      {"ok.bin", -1},
      {"huge.bin", kPartSize * static_cast<std::int64_t>(UploadTable::kMaxParts) + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    proto::UploadResponse response;
    const grpc::Status status = upload(c.fileName, c.size, response);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT) << status.error_message();
  }
  // The name and size checks run before any staging file is made, so refused requests leave both
  // folders empty.
  EXPECT_TRUE(std::filesystem::is_empty(out()));
  EXPECT_TRUE(stagingIsEmpty());
}

TEST_F(StandInServiceTest, RefusedPartsAreAnswered4xxAndStayMissing) {
  const std::string file = patternBytes(2 * kPartSize);
  const proto::UploadResponse response = open("b.bin", 2 * kPartSize);
  const proto::Part& part = response.parts(0);
  const std::string body = file.substr(0, kPartSize);
  const std::string url = part.url();
  // The scheme, host and port of the part receiver, so the forged URLs reach the same server.
  const std::string base = url.substr(0, url.find("/uploads/"));
  // The query that holds the valid signature, reused on paths that name another upload or another
  // part.
  const std::string signature = url.substr(url.find("?signature="));
  // Expected statuses: 403 for a wrong or absent signature, 404 for an unknown upload or for part
  // 3 of a two-part upload, 400 for a body one byte short or one byte long.
  const struct {
    const char* what;
    std::string url;
    std::string body;
    long status;
  } cases[] = {
      {"wrong signature", url.substr(0, url.size() - 4) + "0000", body, 403},
      {"no signature", url.substr(0, url.find('?')), body, 403},
      {"unknown upload", base + "/uploads/0123abcd/1" + signature, body, 404},
      {"no such part", base + "/uploads/" + response.id() + "/3" + signature, body, 404},
      {"short body", url, body.substr(1), 400},
      {"long body", url, body + "x", 400},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(put(c.url, c.body), c.status) << c.what;
  }
  // Part 2 arrives, but part 1 is still missing after all six refused attempts, so finished stays
  // FAILED_PRECONDITION.
  EXPECT_EQ(putPart(response.parts(1), file), 200);
  EXPECT_EQ(finished(response.id()).error_code(), grpc::StatusCode::FAILED_PRECONDITION);
}

TEST_F(StandInServiceTest, BodyThatBreaksOffIsRefusedAndTheRetryCompletesThePart) {
  const std::string file = patternBytes(kPartSize);
  const proto::UploadResponse response = open("c.bin", kPartSize);
  const std::string url = response.parts(0).url();
  const std::string target = url.substr(url.find("/uploads/"));

  // A client that declares the whole part, sends half of it and stops sending.
  const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  // A raw socket gives full control over what is sent: the header declares 1000 bytes while the
  // body carries only 500.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(service_->httpPort()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                              std::to_string(kPartSize) + "\r\n\r\n" +
                              file.substr(0, kPartSize / 2);
  // The shutdown with SHUT_WR that follows ends the sending side, so the server sees the body end
  // early while this socket can still read the answer.
  ASSERT_EQ(::send(socket, request.data(), request.size(), 0),
            static_cast<ssize_t>(request.size()));
  ::shutdown(socket, SHUT_WR);
  // The server drops such a client, answering at most a refusal; the end of the
  // connection also tells that the request has been dealt with.
  std::string answer;
  char buffer[256];
  // Reads until the server closes the connection or recv fails.
  for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  ::close(socket);
  EXPECT_TRUE(answer.empty() || answer.starts_with("HTTP/1.1 4")) << answer;
  // The broken request left the part missing, so the upload is still incomplete and only the retry
  // below completes it.
  EXPECT_EQ(finished(response.id()).error_code(), grpc::StatusCode::FAILED_PRECONDITION);

  EXPECT_EQ(putPart(response.parts(0), file), 200);
  ASSERT_TRUE(finished(response.id()).ok());
  EXPECT_EQ(readFile(out() / "c.bin"), file);
}

TEST_F(StandInServiceTest, UploadsAndPartsSentConcurrentlyAllArrive) {
  constexpr int kUploads = 4;
  // 16 * 1000 + 3 = 16,003 bytes, which makes 17 parts, the last of them 3 bytes long.
  constexpr std::int64_t kSize = 16 * kPartSize + 3;
  std::vector<std::string> files;
  std::vector<proto::UploadResponse> responses;
  for (int u = 0; u < kUploads; ++u) {
    // The first byte differs per upload ('A' to 'D'), so bytes written into the wrong upload's
    // file would show in the comparison.
    files.push_back(patternBytes(kSize).replace(0, 1, 1, static_cast<char>('A' + u)));
    responses.push_back(open("concurrent-" + std::to_string(u), kSize));
  }
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) {
    senders.emplace_back([&, t] {
      for (int u = 0; u < kUploads; ++u) {
        // Thread t sends parts t, t + 8 and so on: with 17 parts, thread 0 sends parts 0, 8 and 16
        // of every upload, and each other thread sends two.
        for (int i = t; i < responses[u].parts_size(); i += 8) {
          EXPECT_EQ(putPart(responses[u].parts(i), files[u]), 200);
        }
      }
    });
  }
  // Every send has ended before any finish is called, so no part is still being received.
  for (std::thread& sender : senders) sender.join();
  for (int u = 0; u < kUploads; ++u) {
    ASSERT_TRUE(finished(responses[u].id()).ok());
    EXPECT_EQ(readFile(out() / ("concurrent-" + std::to_string(u))), files[u]);
  }
}

// The executable as scripts run it: it announces its ports once serving and ends
// with status 0 on SIGTERM.
TEST(StandInExecutableTest, AnnouncesItsPortsAndStopsOnSigterm) {
  TempDir dir;
  TestPki pki;
  const TestPki::Issued server = pki.issueServer("localhost");
  const std::string cert = test::writeFile(dir.path() / "cert.pem", server.certificatePem);
  const std::string key = test::writeFile(dir.path() / "key.pem", server.privateKeyPem);
  const std::string out = (dir.path() / "out").string();
  // Port 0 asks for ports chosen by the system, which the ready line then announces; argv[0]
  // doubles as the path that posix_spawn runs.
  std::vector<std::string> args = {UPLOAD_STANDIN_EXECUTABLE,
                                   "--cert",
                                   cert,
                                   "--key",
                                   key,
                                   "--grpc-port",
                                   "0",
                                   "--http-port",
                                   "0",
                                   "--part-size",
                                   "4096",
                                   "--out",
                                   out};
  std::vector<char*> argv;
  // data() gives the writable char* that argv needs; args stays alive past the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the pipe's write end, the read end is closed and stderr goes to
  // /dev/null, so stdout is the only output read here.
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
  // The parent closes its own write end right after this, so fgets sees end of file if the child
  // exits without printing a line, rather than blocking.
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);

  FILE* output = ::fdopen(pipeEnds[0], "r");
  char line[128] = {};
  // Blocks until the child prints its first line (up to 127 characters) or closes its stdout.
  const bool gotLine = std::fgets(line, sizeof line, output) != nullptr;
  int grpcPort = 0;
  int httpPort = 0;
  // The assertions wait until the child has been signalled and reaped, so a failed assertion never
  // leaves it running.
  const int matched = std::sscanf(line, "ready grpc=%d http=%d", &grpcPort, &httpPort);
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::fclose(output);

  ASSERT_TRUE(gotLine);
  EXPECT_EQ(matched, 2) << line;
  EXPECT_GT(grpcPort, 0);
  EXPECT_GT(httpPort, 0);
  // WIFEXITED is false when SIGTERM kills the process outright, so the executable must handle the
  // signal and exit with status 0.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace com::corvanta::upload::standin
