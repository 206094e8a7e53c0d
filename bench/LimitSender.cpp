// limit-sender: the fastest way this machine can PUT a file's parts to the sink over
// one keep-alive connection, as the yardstick for the uploader. Plain http sends each
// body with sendfile() from the page cache; https reads it in 1 MiB slices into one
// buffer and hands each slice to a single SSL_write, through a write buffer (1 MiB
// unless told otherwise, 0 for none) that gathers OpenSSL's records into large socket
// writes.
//
//   limit-sender --port N --file F --part-size BYTES [--ca FILE] [--write-buffer BYTES]
//
// With --ca the connection is TLS and the sink's certificate must chain to FILE and
// name localhost. Exits 0 when every part was answered with status 200.

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/Arguments.h"
#include "bench/Connection.h"
#include "bench/FileParts.h"
#include "bench/HttpHead.h"
#include "upload/client/FileDescriptor.h"

namespace {

using namespace com::corvanta::upload::bench;
using com::corvanta::upload::client::FileDescriptor;

void sendParts(Connection& connection, const SourceFile& file, std::int64_t partSize, int port) {
  HeadReader reader;
  int index = 0;
  for (const PartPlan::Range& range : PartPlan::of(file.size(), partSize)) {
    connection.write("PUT /limit/" + std::to_string(++index) +
                     " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(range.length) + "\r\n\r\n");
    connection.send(file, range.start, range.length);
    connection.flush();
    const std::optional<HttpHead> answer = reader.next(connection);
    if (!answer || answer->secondWord() != "200") {
      throw std::runtime_error("part " + std::to_string(index) +
                               " not taken: " + (answer ? answer->startLine : "connection closed"));
    }
    if (answer->contentLength > 0) {
      throw std::runtime_error("unexpected response body for part " + std::to_string(index));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  try {
    const Arguments args(argc, argv, {"--port", "--file", "--part-size", "--ca", "--write-buffer"});
    const int port = static_cast<int>(args.number("--port", 0));
    const SourceFile file(args.text("--file"));
    FileDescriptor socket = loopback::connect(port);
    std::unique_ptr<Connection> connection;
    if (args.has("--ca")) {
      static const TlsContext tls = TlsContext::client(args.text("--ca"));
      connection = std::make_unique<TlsConnection>(
          tls, std::move(socket), TlsConnection::Role::kClient, "localhost",
          static_cast<std::size_t>(args.number("--write-buffer", 1024 * 1024)));
    } else {
      connection = std::make_unique<PlainConnection>(std::move(socket));
    }
    sendParts(*connection, file, args.number("--part-size", 0), port);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "limit-sender: " << error.what() << std::endl;
    return 1;
  }
}
