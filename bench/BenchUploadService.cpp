/*
 * Serves the two gRPC calls of the bench upload service. `upload` reserves a fresh id under the
 * mutex, records it as open, and lists the parts that PartPlan gives for the size. `finished`
 * removes the id from the open set, so each id can be finished once.
 */
#include "bench/BenchUploadService.h"

#include <utility>

#include "bench/PartPlan.h"

namespace com::corvanta::upload::bench {

BenchUploadService::BenchUploadService(std::int64_t partSize, std::string partUrlBase)
    : partSize_(partSize), partUrlBase_(std::move(partUrlBase)) {}

grpc::Status BenchUploadService::upload(grpc::ServerContext*, const UploadRequest* request,
                                        UploadResponse* response) {
  if (request->size() < 0) {
    return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "negative size");
  }
  std::string id;
  {
    const std::lock_guard lock(mutex_);
    // Only the counter and the set are shared, so the lock covers just this step and the part list
    // is built outside it. Ids run u1, u2, u3 and so on.
    id = "u" + std::to_string(++lastId_);
    open_.insert(id);
  }
  response->set_id(id);
  int number = 0;
  // Example: size 10 with part size 4 gives u1-1 at 0 for 4 bytes, u1-2 at 4 for 4, and u1-3 at 8
  // for 2, with URLs "<base>/u1/1" and onward. Size 0 gives no parts, but the id is still opened.
  for (const PartPlan::Range& range : PartPlan::of(request->size(), partSize_)) {
    Part* part = response->add_parts();
    part->set_id(id + "-" + std::to_string(++number));
    part->set_url(partUrlBase_ + "/" + id + "/" + std::to_string(number));
    part->set_start(range.start);
    part->set_length(range.length);
  }
  return grpc::Status::OK;
}

grpc::Status BenchUploadService::finished(grpc::ServerContext*, const FinishedRequest* request,
                                          FinishedResponse*) {
  const std::lock_guard lock(mutex_);
  // A count of 0 covers both an id never handed out and one already finished, so a second
  // `finished` for the same id gets NOT_FOUND.
  if (open_.erase(request->uploadid()) == 0) {
    return grpc::Status(grpc::StatusCode::NOT_FOUND, "unknown upload id");
  }
  return grpc::Status::OK;
}

}  // namespace com::corvanta::upload::bench
