// A peer that goes silent for good (a dropped network, a host that died) must be
// noticed rather than waited on forever, while a slow link is never cut. Part
// connections rely on TCP keep-alive, the service channel on gRPC keep-alive pings.
// Both are checked by their settings, so no test has to wait for a probe.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <grpc/grpc.h>
#include <grpcpp/support/channel_arguments.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/OpenSockets.h"
#include "tests/support/PatternInputStream.h"
#include "tests/support/RawHttpServer.h"
#include "upload/client/Clock.h"
#include "upload/client/HttpClient.h"
#include "upload/client/ServiceEndpoint.h"

namespace com::corvanta::upload::client {
namespace {

using namespace std::chrono_literals;
using test::PatternInputStream;
using test::RawHttpServer;

// The keep-alive settings of one TCP socket.
struct KeepAlive {
  int enabled = 0;
  int idleSeconds = 0;
  int intervalSeconds = 0;
};

int intOption(int fd, int level, int name) {
  int value = -1;
  socklen_t size = sizeof value;
  if (::getsockopt(fd, level, name, &value, &size) != 0) return -1;
  return value;
}

// Sends a part to a server that reads the request head and then stops answering, and
// returns the keep-alive settings of the client's socket while the request hangs. The
// server then drops the connection, which must fail the request.
KeepAlive keepAliveWhilePeerIsSilent(const HttpClient::Options& options) {
  std::promise<void> silent;
  std::promise<void> inspected;
  std::shared_future<void> release = inspected.get_future().share();
  RawHttpServer server([&silent, release](RawHttpServer::Connection& connection) {
    if (!connection.readHead()) return;
    silent.set_value();
    release.wait();
    connection.close();
  });

  const MonotonicClock clock{};
  HttpClient client(options, clock);
  auto log = std::make_shared<PatternInputStream::Log>();
  // Larger than any socket buffer: the client is still sending when the server stops.
  const std::int64_t length = 64 * 1024 * 1024;
  const Uri url = Uri::parse(server.url("/p"));
  RequestBody body(std::make_unique<PatternInputStream>(PatternInputStream::Script(length), log),
                   length);
  std::future<void> sending =
      std::async(std::launch::async, [&client, &url, &body] { client.put(url, std::move(body)); });

  silent.get_future().wait();
  KeepAlive seen;
  const std::vector<int> sockets = test::open_sockets::connectedToPort(server.port());
  if (sockets.size() == 1) {
    seen.enabled = intOption(sockets[0], SOL_SOCKET, SO_KEEPALIVE);
    seen.idleSeconds = intOption(sockets[0], IPPROTO_TCP, TCP_KEEPIDLE);
    seen.intervalSeconds = intOption(sockets[0], IPPROTO_TCP, TCP_KEEPINTVL);
  } else {
    ADD_FAILURE() << sockets.size() << " client sockets instead of one";
  }
  inspected.set_value();
  EXPECT_THROW(sending.get(), HttpException);
  EXPECT_EQ(log->closes, 1);
  return seen;
}

TEST(KeepAliveTest, PartConnectionsProbeASilentPeer) {
  struct Case {
    std::chrono::seconds idle;
    std::chrono::seconds interval;
  };
  const HttpClient::Options defaults;
  // The defaults, and other values to show that the options reach the socket.
  const std::vector<Case> cases = {
      {defaults.keepAliveIdle, defaults.keepAliveInterval},
      {7s, 3s},
  };
  for (const auto& c : cases) {
    HttpClient::Options options;
    options.keepAliveIdle = c.idle;
    options.keepAliveInterval = c.interval;
    const KeepAlive seen = keepAliveWhilePeerIsSilent(options);
    EXPECT_NE(seen.enabled, 0);
    EXPECT_EQ(seen.idleSeconds, c.idle.count());
    EXPECT_EQ(seen.intervalSeconds, c.interval.count());
  }
  // A silent peer is noticed within minutes, not hours (the system default idle time).
  EXPECT_LE(defaults.keepAliveIdle.count(), 300);
  EXPECT_LE(defaults.keepAliveInterval.count(), 300);
}

// The value of the integer argument `key` of `arguments`, if it is set.
std::optional<int> intArgument(const grpc::ChannelArguments& arguments, std::string_view key) {
  const grpc_channel_args c = arguments.c_channel_args();
  std::optional<int> value;
  for (std::size_t i = 0; i < c.num_args; ++i) {
    if (key == c.args[i].key && c.args[i].type == GRPC_ARG_INTEGER) {
      value = c.args[i].value.integer;
    }
  }
  return value;
}

std::optional<std::string> stringArgument(const grpc::ChannelArguments& arguments,
                                          std::string_view key) {
  const grpc_channel_args c = arguments.c_channel_args();
  std::optional<std::string> value;
  for (std::size_t i = 0; i < c.num_args; ++i) {
    if (key == c.args[i].key && c.args[i].type == GRPC_ARG_STRING) {
      value = c.args[i].value.string;
    }
  }
  return value;
}

TEST(KeepAliveTest, ServiceChannelPingsAfterFifteenIdleMinutesAlsoWithoutCalls) {
  const ServiceEndpoint endpoint{"upload.example.net", 443, ""};
  const grpc::ChannelArguments arguments = endpoint.channelArguments();
  EXPECT_EQ(intArgument(arguments, GRPC_ARG_KEEPALIVE_TIME_MS), 15 * 60 * 1000);
  EXPECT_EQ(intArgument(arguments, GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS), 1);
  EXPECT_EQ(stringArgument(arguments, GRPC_ARG_DEFAULT_AUTHORITY), "upload.example.net");
  // Nothing else bounds a call: the library's defaults stand for the rest.
  EXPECT_EQ(intArgument(arguments, GRPC_ARG_KEEPALIVE_TIMEOUT_MS), std::nullopt);
}

}  // namespace
}  // namespace com::corvanta::upload::client
