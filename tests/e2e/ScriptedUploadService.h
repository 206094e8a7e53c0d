#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/grpcpp.h>

#include "main.grpc.pb.h"

namespace com::corvanta::upload::test {

// An upload service for end-to-end tests whose answers the test writes: a real gRPC
// server over TLS on the fixed port that the end-to-end uploader is built for, serving
// the certificate made for it at build time (or another one, to test trust). Every call
// is recorded before it is answered, so a test sees what the uploader asked even when
// the answer is a failure.
//
// The scripts run on gRPC's threads; calls() may be read from any thread. The
// destructor stops the server after the calls in flight have ended.
class ScriptedUploadService final : public ::com::corvanta::upload::UploadService::Service {
 public:
  using UploadRequest = ::com::corvanta::upload::UploadRequest;
  using UploadResponse = ::com::corvanta::upload::UploadResponse;
  using FinishedRequest = ::com::corvanta::upload::FinishedRequest;

  // Fills the answer of one upload call, or returns a status other than OK to fail it.
  using UploadScript = std::function<grpc::Status(const UploadRequest&, UploadResponse&)>;
  // Returns the status of one finished call (its answer is always empty).
  using FinishedScript = std::function<grpc::Status(const FinishedRequest&)>;

  struct Settings {
    UploadScript upload{};
    // Empty: every finished call succeeds.
    FinishedScript finished{};
    // PEM certificate chain and key; empty: the build-time localhost certificate.
    std::string certificateChain{};
    std::string privateKey{};
  };

  // Starts serving on localhost at the end-to-end port. Throws std::runtime_error when
  // the port is taken or the certificate is refused, std::invalid_argument without an
  // upload script.
  explicit ScriptedUploadService(Settings settings);
  ~ScriptedUploadService() override;
  ScriptedUploadService(const ScriptedUploadService&) = delete;
  ScriptedUploadService& operator=(const ScriptedUploadService&) = delete;

  // The calls received so far, in arrival order, one text each: "upload(<fileName>,
  // <size>)" or "finished(<uploadId>)".
  std::vector<std::string> calls() const;

  grpc::Status upload(grpc::ServerContext* context, const UploadRequest* request,
                      UploadResponse* response) override;
  grpc::Status finished(grpc::ServerContext* context, const FinishedRequest* request,
                        ::com::corvanta::upload::FinishedResponse* response) override;

  // A part of an upload answer, for scripts.
  static void addPart(UploadResponse& response, const std::string& url, std::int64_t start,
                      std::int64_t length);

 private:
  void record(std::string call);

  const Settings settings_;
  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<std::string> calls_;
  // Declared last: shut down before the scripts and the record go away.
  std::unique_ptr<grpc::Server> server_;
};

}  // namespace com::corvanta::upload::test
