#include "upload/api/UploadServiceGrpc.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

namespace com::corvanta::upload::api {
namespace {

// The class-wide lock, taken only while a descriptor is still being built.
std::mutex lock;

// The caches, named after their accessors: empty until the first call, then set
// once (release) and read (acquire) without the lock. The owners below keep the
// descriptors alive until the process ends.
std::atomic<const MethodDescriptor<UploadRequest, UploadResponse>*> getUploadMethod_{nullptr};
std::atomic<const MethodDescriptor<FinishedRequest, FinishedResponse>*> getFinishedMethod_{nullptr};
std::unique_ptr<const MethodDescriptor<UploadRequest, UploadResponse>> uploadMethodOwner;
std::unique_ptr<const MethodDescriptor<FinishedRequest, FinishedResponse>> finishedMethodOwner;

// Double-checked locking: the acquire read makes the common path lock-free, the
// re-check under the lock makes concurrent first calls agree on one descriptor,
// and the release store publishes it only once it is complete.
template <typename ReqT, typename RespT>
const MethodDescriptor<ReqT, RespT>& cached(
    std::atomic<const MethodDescriptor<ReqT, RespT>*>& cache,
    std::unique_ptr<const MethodDescriptor<ReqT, RespT>>& owner, std::string_view methodName) {
  if (const auto* descriptor = cache.load(std::memory_order_acquire)) return *descriptor;
  std::lock_guard<std::mutex> guard(lock);
  if (const auto* descriptor = cache.load(std::memory_order_acquire)) return *descriptor;
  std::string fullMethodName =
      std::string(UploadServiceGrpc::SERVICE_NAME) + "/" + std::string(methodName);
  owner = std::make_unique<const MethodDescriptor<ReqT, RespT>>(
      grpc::internal::RpcMethod::NORMAL_RPC, std::move(fullMethodName),
      ProtoMarshaller<ReqT>(ReqT::getDefaultInstance()),
      ProtoMarshaller<RespT>(RespT::getDefaultInstance()), /*idempotent=*/false,
      /*safe=*/false, /*sampledToLocalTracing=*/true);
  cache.store(owner.get(), std::memory_order_release);
  return *owner;
}

}  // namespace

const MethodDescriptor<UploadRequest, UploadResponse>& UploadServiceGrpc::getUploadMethod() {
  return cached(getUploadMethod_, uploadMethodOwner, "upload");
}

const MethodDescriptor<FinishedRequest, FinishedResponse>& UploadServiceGrpc::getFinishedMethod() {
  return cached(getFinishedMethod_, finishedMethodOwner, "finished");
}

UploadServiceBlockingStub UploadServiceGrpc::newBlockingStub(
    std::shared_ptr<grpc::ChannelInterface> channel) {
  return UploadServiceBlockingStub(std::move(channel));
}

}  // namespace com::corvanta::upload::api
