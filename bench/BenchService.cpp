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
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/Arguments.h"
#include "bench/FileParts.h"
#include "main.grpc.pb.h"

namespace com::corvanta::upload::bench {
namespace {

// The upload service as the benchmark needs it: `upload` cuts the file into parts of a
// fixed size (PartPlan) whose URLs all point at the sink, and `finished` accepts any
// upload id it handed out, without having seen a byte of it (the sink keeps nothing).
//
// Thread-safe: gRPC calls it from several threads.
class BenchUploadService final : public UploadService::Service {
 public:
  // Parts of `partSize` bytes at "<partUrlBase>/<upload id>/<part number>".
  BenchUploadService(std::int64_t partSize, std::string partUrlBase)
      : partSize_(partSize), partUrlBase_(std::move(partUrlBase)) {}

  // Returns OK with a new id and the parts of the file's size; INVALID_ARGUMENT for a
  // negative size.
  grpc::Status upload(grpc::ServerContext*, const UploadRequest* request,
                      UploadResponse* response) override {
    if (request->size() < 0) {
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "negative size");
    }
    std::string id;
    {
      const std::lock_guard lock(mutex_);
      id = "u" + std::to_string(++lastId_);
      open_.insert(id);
    }
    response->set_id(id);
    int number = 0;
    for (const PartPlan::Range& range : PartPlan::of(request->size(), partSize_)) {
      Part* part = response->add_parts();
      part->set_id(id + "-" + std::to_string(++number));
      part->set_url(partUrlBase_ + "/" + id + "/" + std::to_string(number));
      part->set_start(range.start);
      part->set_length(range.length);
    }
    return grpc::Status::OK;
  }

  // Returns OK for an id that `upload` handed out, NOT_FOUND otherwise.
  grpc::Status finished(grpc::ServerContext*, const FinishedRequest* request,
                        FinishedResponse*) override {
    const std::lock_guard lock(mutex_);
    if (open_.erase(request->uploadid()) == 0) {
      return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown upload id");
    }
    return grpc::Status::OK;
  }

 private:
  const std::int64_t partSize_;
  const std::string partUrlBase_;
  std::mutex mutex_;
  // Guarded by mutex_: ids handed out and not yet finished, and the last number used.
  std::set<std::string> open_;
  std::int64_t lastId_ = 0;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (!(in && text << in.rdbuf())) throw std::runtime_error("cannot read " + path);
  return text.str();
}

}  // namespace
}  // namespace com::corvanta::upload::bench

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
