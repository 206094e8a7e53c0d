// bench-service: the upload service for benchmark runs, over gRPC with TLS on
// localhost. Its parts point at the sink.
//
//   bench-service --cert FILE --key FILE --port N --part-size BYTES --part-url-base URL
//
// Prints "ready" once serving and runs until it is killed.

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "bench/Arguments.h"
#include "bench/BenchUploadService.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!(in && text << in.rdbuf())) throw std::runtime_error("cannot read " + path);
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace com::corvanta::upload::bench;
  try {
    const Arguments args(argc, argv,
                         {"--cert", "--key", "--port", "--part-size", "--part-url-base"});
    const std::int64_t partSize = args.number("--part-size", 0);
    if (partSize < 1) throw std::invalid_argument("--part-size must be at least 1");
    BenchUploadService service(partSize, args.text("--part-url-base"));
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({readFile(args.text("--key")), readFile(args.text("--cert"))});
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("localhost:" + args.text("--port"), grpc::SslServerCredentials(tls),
                             &port);
    builder.RegisterService(&service);
    const std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
    if (!server || port == 0)
      throw std::runtime_error("cannot listen on port " + args.text("--port"));
    std::cout << "ready" << std::endl;
    server->Wait();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "bench-service: " << error.what() << std::endl;
    return 1;
  }
}
