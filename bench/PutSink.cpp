// put-sink: an HTTP/1.1 server on loopback that takes PUT bodies as fast as a sender
// can push them and answers "200 OK" after each, over plain TCP and over TLS. It is the
// receiving end of every benchmark run, so it must never be the bottleneck: plain
// bodies are dropped inside the kernel, TLS bodies are read in large blocks, and every
// connection has a thread of its own.
//
//   put-sink --http-port N --https-port N --cert FILE --key FILE
//
// Prints "ready http=<port> https=<port>" once listening. "GET /stats" answers
// "requests=<n> bytes=<n>": the PUT requests answered and body bytes taken so far.

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "bench/Arguments.h"
#include "bench/Connection.h"
#include "bench/HttpHead.h"
#include "upload/client/FileDescriptor.h"

namespace {

using namespace com::corvanta::upload::bench;
using com::corvanta::upload::client::FileDescriptor;

std::atomic<std::int64_t> answeredRequests{0};
std::atomic<std::int64_t> takenBytes{0};

// Drops `length` body bytes, those already read with the head first.
void dropBody(Connection& connection, HeadReader& reader, std::int64_t length) {
  std::int64_t left = length;
  left -= static_cast<std::int64_t>(reader.takeBuffered(static_cast<std::size_t>(left)));
  while (left > 0) {
    const std::size_t n = connection.discard(
        static_cast<std::size_t>(std::min<std::int64_t>(left, std::int64_t{1} << 30)));
    if (n == 0) throw std::runtime_error("connection closed inside a body");
    left -= static_cast<std::int64_t>(n);
  }
}

void serve(Connection& connection) {
  HeadReader reader;
  while (auto head = reader.next(connection)) {
    if (head->startLine.starts_with("GET /stats ")) {
      const std::string body = "requests=" + std::to_string(answeredRequests.load()) +
                               " bytes=" + std::to_string(takenBytes.load()) + "\n";
      connection.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + body);
    } else {
      if (head->expectContinue) connection.write("HTTP/1.1 100 Continue\r\n\r\n");
      const std::int64_t length = std::max<std::int64_t>(head->contentLength, 0);
      dropBody(connection, reader, length);
      takenBytes += length;
      ++answeredRequests;
      connection.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    }
    connection.flush();
    if (head->close) break;
  }
}

void serveEach(FileDescriptor listener, const TlsContext* tls) {
  for (;;) {
    FileDescriptor socket = loopback::accept(listener);
    std::thread([socket = std::move(socket), tls]() mutable {
      try {
        std::unique_ptr<Connection> connection;
        if (tls != nullptr) {
          connection = std::make_unique<TlsConnection>(*tls, std::move(socket),
                                                       TlsConnection::Role::kServer);
        } else {
          connection = std::make_unique<PlainConnection>(std::move(socket));
        }
        serve(*connection);
      } catch (const std::exception& error) {
        std::cerr << "put-sink: connection dropped: " << error.what() << std::endl;
      }
    }).detach();
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  try {
    const Arguments args(argc, argv, {"--http-port", "--https-port", "--cert", "--key"});
    static const TlsContext tls = TlsContext::server(args.text("--cert"), args.text("--key"));
    FileDescriptor http = loopback::listen(static_cast<int>(args.number("--http-port", 0)));
    FileDescriptor https = loopback::listen(static_cast<int>(args.number("--https-port", 0)));
    std::cout << "ready http=" << loopback::portOf(http) << " https=" << loopback::portOf(https)
              << std::endl;
    std::thread(serveEach, std::move(https), &tls).detach();
    serveEach(std::move(http), nullptr);
  } catch (const std::exception& error) {
    std::cerr << "put-sink: " << error.what() << std::endl;
    return 1;
  }
}
