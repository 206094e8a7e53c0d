#include "upload/client/HttpClient.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/FileContents.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MeasuredFile.h"
#include "tests/support/PatternInputStream.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPki.h"
#include "upload/client/Clock.h"
#include "upload/client/FileDescriptor.h"
#include "upload/client/InputStream.h"
#include "upload/client/LocalFile.h"

namespace com::corvanta::upload::client {
namespace {

using test::PatternInputStream;
using test::RawHttpServer;
using test::readFile;

const std::string kOk = RawHttpServer::reply("HTTP/1.1 200 OK");

// The cause nested in `e`, or null.
std::exception_ptr causeOf(const std::exception& e) {
  try {
    std::rethrow_if_nested(e);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Passes a body on unchanged and notes, at each close, how many bytes the client took.
class CloseRecordingStream final : public FilterInputStream {
 public:
  CloseRecordingStream(std::unique_ptr<InputStream> in,
                       std::shared_ptr<std::vector<std::int64_t>> log)
      : FilterInputStream(std::move(in)), log_(std::move(log)) {}

  int read() override {
    const int result = FilterInputStream::read();
    if (result != -1) ++taken_;
    return result;
  }

  std::int64_t read(std::span<std::byte> into) override {
    const std::int64_t got = FilterInputStream::read(into);
    if (got > 0) taken_ += got;
    return got;
  }

  void close() override {
    log_->push_back(taken_);
    FilterInputStream::close();
  }

 private:
  const std::shared_ptr<std::vector<std::int64_t>> log_;
  std::int64_t taken_ = 0;
};

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path_, std::ios::binary) << PatternInputStream::text(0, kFileSize);
  }

  // A PUT ready to be sent: where to, and what.
  struct Put {
    Uri url;
    RequestBody body;
  };

  // A PUT of a pattern stream whose use ends up in log_.
  Put patternPut(const std::string& url, PatternInputStream::Script script, std::int64_t declared) {
    return {Uri::parse(url),
            RequestBody(std::make_unique<PatternInputStream>(script, log_), declared)};
  }

  static HttpResponse send(HttpClient& client, Put& put) {
    return client.put(put.url, std::move(put.body));
  }

  // The body of the part of `length` bytes at `start` of the test file: the file
  // positioned at the start behind a length limit. Its closes end up in fileCloses_.
  RequestBody fileBody(std::int64_t start, std::int64_t length) {
    auto file = test::openMeasuredNow(path_);
    file->position(start);
    auto part = std::make_unique<BoundedInputStream>(std::move(file), length);
    return RequestBody(std::make_unique<CloseRecordingStream>(std::move(part), fileCloses_),
                       length);
  }

  // What an HttpException carried.
  struct Failure {
    std::string message;
    std::exception_ptr cause;
    std::size_t suppressed = 0;
  };

  // Sends `request`, which must fail with an HttpException, and returns the failure.
  Failure executeFailing(Put& request) {
    try {
      send(client_, request);
    } catch (const HttpException& e) {
      return Failure{e.what(), causeOf(e), e.suppressed().size()};
    }
    throw std::logic_error("the request did not fail");
  }

  static constexpr std::int64_t kFileSize = 100000;
  test::TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "data.bin";
  // The bytes each file body had handed out when it was closed, one entry per close.
  std::shared_ptr<std::vector<std::int64_t>> fileCloses_ =
      std::make_shared<std::vector<std::int64_t>>();
  std::shared_ptr<PatternInputStream::Log> log_ = std::make_shared<PatternInputStream::Log>();
  const MonotonicClock clock_{};
  HttpClient client_{HttpClient::Options{}, clock_};
};

TEST_F(HttpClientTest, SendsTheRangeOfTheFileWithItsLengthAndType) {
  RawHttpServer server(RawHttpServer::answerEach(kOk));
  const std::string target = "/bucket/part-1?X-Signature=a%2Fb&partNumber=1";
  auto request = Put{Uri::parse(server.url(target)), fileBody(1234, 50000)};

  const HttpResponse response = send(client_, request);

  EXPECT_EQ(response.statusCode(), 200);
  EXPECT_EQ(response.statusLine(), "HTTP/1.1 200 OK");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& put = requests[0];
  EXPECT_EQ(put.requestLine(), "PUT " + target + " HTTP/1.1");
  EXPECT_EQ(put.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
  EXPECT_EQ(put.header("Content-Length"), "50000");
  EXPECT_EQ(put.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(put.header("Expect"), std::nullopt);
  EXPECT_EQ(put.header("Transfer-Encoding"), std::nullopt);
  EXPECT_EQ(put.body, PatternInputStream::text(1234, 50000));
  // The body was closed once, after it was sent.
  EXPECT_EQ(*fileCloses_, std::vector<std::int64_t>{50000});
  EXPECT_TRUE(server.handlerFailures().empty());
}

TEST_F(HttpClientTest, ReusesTheConnectionForTheNextPart) {
  RawHttpServer server(RawHttpServer::answerEach(kOk));
  for (int part = 0; part < 2; ++part) {
    auto request =
        Put{Uri::parse(server.url("/p" + std::to_string(part))), fileBody(part * 1000, 1000)};
    EXPECT_EQ(send(client_, request).statusCode(), 200);
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].connection, 0);
  EXPECT_EQ(requests[1].body, PatternInputStream::text(1000, 1000));
  EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(HttpClientTest, ReadsTheBodyOnlyInChunksOfAtMost4096Bytes) {
  // 20000 is no multiple of 4096, so chunks also straddle libcurl's buffer.
  for (const std::int64_t bufferSize : {20000, 512 * 1024}) {
    *log_ = {};
    HttpClient::Options options;
    options.uploadBufferSize = bufferSize;
    HttpClient client(options, clock_);
    RawHttpServer server(RawHttpServer::answerEach(kOk));
    const std::int64_t length = 100 * 4096 + 123;
    auto request = patternPut(server.url("/p"), PatternInputStream::Script(length), length);

    EXPECT_EQ(send(client, request).statusCode(), 200);

    std::vector<std::int64_t> expected;
    for (std::int64_t left = length; left > 0; left -= 4096)
      expected.push_back(std::min<std::int64_t>(left, 4096));
    EXPECT_EQ(log_->reads, expected) << bufferSize;
    EXPECT_EQ(log_->singleByteReads, 0);
    EXPECT_EQ(log_->closes, 1);
    EXPECT_EQ(server.requests().at(0).body, PatternInputStream::text(0, length));
  }
}

TEST_F(HttpClientTest, EmptyBodyIsNeverRead) {
  RawHttpServer server(RawHttpServer::answerEach(kOk));
  auto request = patternPut(server.url("/p"), PatternInputStream::Script(10), 0);
  EXPECT_EQ(send(client_, request).statusCode(), 200);
  EXPECT_TRUE(log_->reads.empty());
  EXPECT_EQ(log_->singleByteReads, 0);
  EXPECT_EQ(log_->closes, 1);
  EXPECT_EQ(server.requests().at(0).header("Content-Length"), "0");
}

TEST_F(HttpClientTest, StatusLineOfTheFinalAnswer) {
  struct Case {
    std::string answer;  // everything the server writes
    int code;
    std::string statusLine;
  };
  const std::vector<Case> cases = {
      {kOk, 200, "HTTP/1.1 200 OK"},
      {RawHttpServer::reply("HTTP/1.1 200"), 200, "HTTP/1.1 200 "},
      {RawHttpServer::reply("HTTP/1.1 200 "), 200, "HTTP/1.1 200 "},
      {RawHttpServer::reply("HTTP/1.1 201 Created"), 201, "HTTP/1.1 201 Created"},
      {RawHttpServer::reply("HTTP/1.1 204 No Content"), 204, "HTTP/1.1 204 No Content"},
      {RawHttpServer::reply("HTTP/1.1 403 Forbidden", "<Error>denied</Error>"), 403,
       "HTTP/1.1 403 Forbidden"},
      {RawHttpServer::reply("HTTP/1.1 503 Slow  Down "), 503, "HTTP/1.1 503 Slow  Down "},
      {RawHttpServer::reply("HTTP/1.0 500 Internal Server Error"), 500,
       "HTTP/1.0 500 Internal Server Error"},
      // Interim answers are skipped.
      {"HTTP/1.1 100 Continue\r\n\r\n" + kOk, 200, "HTTP/1.1 200 OK"},
      {"HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
           RawHttpServer::reply("HTTP/1.1 404 Not Found"),
       404, "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) {
    *log_ = {};
    RawHttpServer server(RawHttpServer::answerEach(c.answer));
    auto request = patternPut(server.url("/p"), PatternInputStream::Script(5000), 5000);
    const HttpResponse response = send(client_, request);
    EXPECT_EQ(response.statusCode(), c.code) << c.statusLine;
    EXPECT_EQ(response.statusLine(), c.statusLine);
    EXPECT_EQ(log_->closes, 1) << c.statusLine;
  }
}

// Servers that answer before the whole body was written, and then read nothing, take
// everything, close or reset the connection. A 200 then cannot count; any other status
// is the answer. Either way the request ends at once (none of these servers ever lets
// it finish on its own), and the next request goes out on a new connection: the one
// the early answer came on may be dead or held.
TEST_F(HttpClientTest, AnswerBeforeTheWholeBodyEndsTheRequestAndItsConnection) {
  enum class After { kReadNothing, kReadToEnd, kClose };
  struct Case {
    std::string statusLine;
    After after;
  };
  const std::vector<Case> cases = {
      {"HTTP/1.1 200 OK", After::kReadNothing},
      {"HTTP/1.1 200 OK", After::kReadToEnd},
      {"HTTP/1.1 200 OK", After::kClose},
      {"HTTP/1.1 201 Created", After::kReadNothing},
      {"HTTP/1.1 413 Payload Too Large", After::kReadToEnd},
      {"HTTP/1.1 500 Internal Server Error", After::kReadNothing},
  };
  // Far more than the socket buffers on both sides hold, so that the answer comes while
  // most of the body is still unsent.
  const std::int64_t length = 64 * 1024 * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statusLine + " " + std::to_string(static_cast<int>(c.after)));
    *log_ = {};
    std::promise<void> clientDone;
    const std::shared_future<void> done = clientDone.get_future().share();
    RawHttpServer server([&c, done](RawHttpServer::Connection& connection) {
      if (connection.index() > 0) {
        if (connection.readRequest()) connection.write(kOk);
        return;
      }
      if (!connection.readHead()) return;
      connection.write(RawHttpServer::reply(c.statusLine));
      if (c.after == After::kReadToEnd) connection.readToEnd();
      // Silent and open until the client has given up on this connection (bounded, in
      // case it never does).
      if (c.after == After::kReadNothing) done.wait_for(std::chrono::seconds(60));
    });
    auto early = patternPut(server.url("/p"), PatternInputStream::Script(length), length);
    if (c.after == After::kClose) {
      // Whether the answer or the reset of the unread body reaches the client first is
      // the system's choice; either way the 200 does not count.
      executeFailing(early);
    } else if (c.statusLine.starts_with("HTTP/1.1 200")) {
      const Failure failure = executeFailing(early);
      EXPECT_TRUE(failure.message.starts_with("The server answered PUT " + server.url("/p") +
                                              " with \"HTTP/1.1 200 OK\" after only "))
          << failure.message;
      EXPECT_TRUE(failure.message.ends_with(" of its 67108864 bytes had been written"))
          << failure.message;
    } else {
      EXPECT_EQ(send(client_, early).statusLine(), c.statusLine);
    }
    EXPECT_EQ(log_->closes, 1);

    *log_ = {};
    auto next = patternPut(server.url("/next"), PatternInputStream::Script(10), 10);
    EXPECT_EQ(send(client_, next).statusCode(), 200);
    clientDone.set_value();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].connection, 1);
    EXPECT_EQ(requests[1].body, PatternInputStream::text(0, 10));
  }
}

// Once the whole body was written and a 200 came, the rest of the response only decides
// whether the connection is kept: a body that is held or cut short leaves the 200
// standing, and the next request goes out on a new connection.
TEST_F(HttpClientTest, ResponseBodyThatIsHeldOrCutNeitherFailsNorHoldsTheRequest) {
  test::ManualClock clock;
  HttpClient::Options options;
  options.answerTailWait = std::chrono::seconds(5);
  HttpClient client(options, clock);
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "cut");
    std::atomic<bool> done{false};
    RawHttpServer server([&](RawHttpServer::Connection& connection) {
      if (!connection.readRequest()) return;
      if (connection.index() > 0) {
        connection.write(kOk);
        connection.readRequest();
        return;
      }
      connection.write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789");
      if (!held) return;
      // A second of the client's time passes with every few milliseconds of real time,
      // bounded in case the client never gives up.
      for (int i = 0; i < 3000 && !done; ++i) {
        clock.advance(std::chrono::seconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    for (const std::string path : {"/p", "/next"}) {
      *log_ = {};
      auto request = patternPut(server.url(path), PatternInputStream::Script(1000), 1000);
      EXPECT_EQ(send(client, request).statusLine(), "HTTP/1.1 200 OK");
    }
    done = true;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, PatternInputStream::text(0, 1000));
    EXPECT_EQ(requests[1].connection, 1);
  }
}

// Only the first line of a response, or the first after an interim answer has ended, is
// a status line; a header that looks like one is a header.
TEST_F(HttpClientTest, HeaderLinesAreNeverStatusLines) {
  struct Case {
    std::string answer;
    std::string statusLine;
  };
  const std::vector<Case> cases = {
      {"HTTP/1.1 500 Internal Server Error\r\nHTTP/1.1: 1\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 500 Internal Server Error"},
      {"HTTP/1.1 100 Continue\r\nHTTP/1.1 200: OK\r\n\r\n"
       "HTTP/1.1 404 Not Found\r\nHTTP/1.1 100: Continue\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 404 Not Found"},
  };
  for (const auto& c : cases) {
    *log_ = {};
    RawHttpServer server(RawHttpServer::answerEach(c.answer));
    auto request = patternPut(server.url("/p"), PatternInputStream::Script(5000), 5000);
    EXPECT_EQ(send(client_, request).statusLine(), c.statusLine);
  }
}

TEST_F(HttpClientTest, ServerClosingMidBodyFailsTheRequest) {
  RawHttpServer server([](RawHttpServer::Connection& connection) {
    connection.readHead();
    connection.readBody(1000);
    connection.close();
  });
  const std::int64_t length = 64 * 1024 * 1024;
  auto request = patternPut(server.url("/p?secret=1"), PatternInputStream::Script(length), length);
  const Failure failure = executeFailing(request);
  EXPECT_NE(failure.message.find("PUT http://127.0.0.1"), std::string::npos) << failure.message;
  EXPECT_EQ(failure.message.find("secret"), std::string::npos) << failure.message;
  EXPECT_EQ(log_->closes, 1);
}

TEST_F(HttpClientTest, BodyShorterThanDeclaredFailsTheRequest) {
  RawHttpServer server([](RawHttpServer::Connection& connection) {
    // Waits for the declared bytes: only the client giving up ends this.
    if (auto head = connection.readHead()) connection.readToEnd();
  });
  // The range reaches 5000 bytes past the end of the file.
  auto request = Put{Uri::parse(server.url("/p")), fileBody(kFileSize - 5000, 10000)};
  const Failure failure = executeFailing(request);
  EXPECT_EQ(failure.message,
            "The request body of PUT " + server.url("/p") + " ended after 5000 of its 10000 bytes");
  EXPECT_EQ(*fileCloses_, std::vector<std::int64_t>{5000});
}

TEST_F(HttpClientTest, FailingBodyFailsTheRequestWithTheCause) {
  struct Case {
    PatternInputStream::Script script;
    std::string message;
    std::size_t suppressed;
  };
  const std::vector<Case> cases = {
      {PatternInputStream::Script(50000).withReadFailureAt(10000),
       "Failed to send the request body of PUT ", 0},
      {PatternInputStream::Script(50000).withReadFailureAt(10000).withCloseFailure(),
       "Failed to send the request body of PUT ", 1},
      {PatternInputStream::Script(50000).withCloseFailure(),
       "Failed to close the request body of PUT ", 0},
  };
  RawHttpServer server([](RawHttpServer::Connection& connection) {
    if (connection.readRequest()) connection.write(kOk);
  });
  for (const auto& c : cases) {
    *log_ = {};
    auto request = patternPut(server.url("/p"), c.script, 50000);
    const Failure failure = executeFailing(request);
    EXPECT_EQ(failure.message, c.message + server.url("/p"));
    EXPECT_EQ(failure.suppressed, c.suppressed) << failure.message;
    ASSERT_TRUE(failure.cause) << failure.message;
    try {
      std::rethrow_exception(failure.cause);
    } catch (const std::system_error& cause) {
      EXPECT_EQ(cause.code(), std::errc::io_error);
    }
    EXPECT_EQ(log_->closes, 1);
  }
}

TEST_F(HttpClientTest, UrlsOtherThanHttpOrHttpsAreRefusedUntouched) {
  RawHttpServer server(RawHttpServer::answerEach(kOk));
  const auto local = dir_.path() / "target.bin";
  std::ofstream(local, std::ios::binary) << "original";
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
  const std::vector<std::string> urls = {
      "file://" + local.string() + "?secret=1",
      "FILE://" + local.string(),
      "ftp://" + hostPort + "/p?secret=1",
      "gopher://" + hostPort + "/p",
      "dict://" + hostPort + "/p",
      "scp://" + hostPort + "/p",
      "localhost:" + std::to_string(server.port()) + "/p?secret=1",
      "//" + hostPort + "/p?secret=1",
      "p?secret=1",
      "http:/p?secret=1",
      "https:///p?secret=1",
  };
  for (const auto& url : urls) {
    *log_ = {};
    auto request = patternPut(url, PatternInputStream::Script(100), 100);
    const Failure failure = executeFailing(request);
    EXPECT_EQ(failure.message.find("secret"), std::string::npos) << failure.message;
    EXPECT_TRUE(log_->reads.empty()) << url;
    EXPECT_EQ(log_->singleByteReads, 0) << url;
  }
  EXPECT_EQ(readFile(local), "original");
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(HttpClientTest, RefusedConnectionFailsWithoutTheQuery) {
  // A bound socket that does not listen: connecting to it is refused, and the port cannot
  // be taken by anyone else meanwhile.
  const FileDescriptor bound(::socket(AF_INET, SOCK_STREAM, 0));
  ASSERT_TRUE(bound);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(bound.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(bound.get(), reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/p";

  auto request = Put{Uri::parse(base + "?X-Signature=topsecret"), fileBody(0, 10)};
  const Failure failure = executeFailing(request);

  const std::string& message = failure.message;
  EXPECT_TRUE(message.starts_with("PUT " + base + " failed: ")) << message;
  EXPECT_EQ(message.find("topsecret"), std::string::npos) << message;
  EXPECT_EQ(*fileCloses_, std::vector<std::int64_t>{0});
}

TEST_F(HttpClientTest, HttpsServerIsCheckedAgainstThePlatformTrustStore) {
  // A certificate from a private authority that the platform does not trust.
  const test::TestPki pki;
  const auto issued = pki.issueServer("localhost", "127.0.0.1");
  const auto certificate = test::writeFile(dir_.path() / "server.crt", issued.certificatePem);
  const auto key = test::writeFile(dir_.path() / "server.key", issued.privateKeyPem);
  httplib::SSLServer server(certificate.c_str(), key.c_str());
  server.Put("/p",
             [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&server] { server.listen_after_bind(); });

  auto request = patternPut("https://127.0.0.1:" + std::to_string(port) + "/p?secret=1",
                            PatternInputStream::Script(100), 100);
  const Failure failure = executeFailing(request);
  server.stop();
  serving.join();

  EXPECT_NE(failure.message.find("SSL"), std::string::npos) << failure.message;
  EXPECT_EQ(failure.message.find("secret"), std::string::npos) << failure.message;
  EXPECT_TRUE(log_->reads.empty());
}

// Sets an environment variable and puts back what it was (or unsets it) on destruction,
// so a failed assertion does not leave it to the tests that follow.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnvironmentVariable() {
    if (previous_) {
      ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  const std::string name_;
  std::optional<std::string> previous_;
};

TEST_F(HttpClientTest, IgnoresProxySettingsOfTheEnvironment) {
  RawHttpServer server(RawHttpServer::answerEach(kOk));
  // A proxy that would refuse every connection.
  std::vector<std::unique_ptr<ScopedEnvironmentVariable>> proxies;
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    proxies.push_back(std::make_unique<ScopedEnvironmentVariable>(name, "http://127.0.0.1:1"));
  }
  HttpClient client(HttpClient::Options{}, clock_);
  auto request = patternPut(server.url("/p"), PatternInputStream::Script(10), 10);
  EXPECT_EQ(send(client, request).statusCode(), 200);
}

// A long response body is not read to its end: its connection is closed instead, and
// the next request opens a new one.
TEST_F(HttpClientTest, LongResponseBodyIsNotDrained) {
  HttpClient::Options options;
  options.maxDrainedResponseBytes = 1000;
  HttpClient client(options, clock_);
  RawHttpServer server(
      RawHttpServer::answerEach(RawHttpServer::reply("HTTP/1.1 200 OK", std::string(200000, 'x'))));
  for (int part = 0; part < 2; ++part) {
    *log_ = {};
    auto request = patternPut(server.url("/p"), PatternInputStream::Script(10), 10);
    EXPECT_EQ(send(client, request).statusLine(), "HTTP/1.1 200 OK");
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].connection, 1);
}

// A response body of up to 1 MiB is drained so that its connection can carry the next
// part; one byte more and the connection is dropped instead.
TEST_F(HttpClientTest, ResponseBodiesUpTo1MiBAreDrainedForTheNextRequest) {
  struct Case {
    std::size_t bodySize;
    int secondConnection;
  };
  for (const Case c : {Case{1024 * 1024, 0}, Case{1024 * 1024 + 1, 1}}) {
    SCOPED_TRACE(c.bodySize);
    HttpClient client(HttpClient::Options{}, clock_);
    RawHttpServer server(RawHttpServer::answerEach(
        RawHttpServer::reply("HTTP/1.1 200 OK", std::string(c.bodySize, 'x'))));
    for (int part = 0; part < 2; ++part) {
      auto request = Put{Uri::parse(server.url("/p")), fileBody(0, 10)};
      EXPECT_EQ(send(client, request).statusCode(), 200);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].connection, 0);
    EXPECT_EQ(requests[1].connection, c.secondConnection);
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client
