#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "main.grpc.pb.h"

namespace com::corvanta::upload::bench {

// The upload service as the benchmark needs it: `upload` cuts the file into parts of a
// fixed size (PartPlan) whose URLs all point at the sink, and `finished` accepts any
// upload id it handed out, without having seen a byte of it (the sink keeps nothing).
//
// Thread-safe: gRPC calls it from several threads.
class BenchUploadService final : public UploadService::Service {
 public:
  // Parts of `partSize` bytes at "<partUrlBase>/<upload id>/<part number>".
  BenchUploadService(std::int64_t partSize, std::string partUrlBase);

  // Returns OK with a new id and the parts of the file's size; INVALID_ARGUMENT for a
  // negative size.
  grpc::Status upload(grpc::ServerContext* context, const UploadRequest* request,
                      UploadResponse* response) override;

  // Returns OK for an id that `upload` handed out, NOT_FOUND otherwise.
  grpc::Status finished(grpc::ServerContext* context, const FinishedRequest* request,
                        FinishedResponse* response) override;

 private:
  const std::int64_t partSize_;
  const std::string partUrlBase_;
  std::mutex mutex_;
  // Guarded by mutex_: ids handed out and not yet finished, and the last number used.
  std::set<std::string> open_;
  std::int64_t lastId_ = 0;
};

}  // namespace com::corvanta::upload::bench
