#include "upload/api/UploadServiceGrpc.h"

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace com::corvanta::upload::api {
namespace {

// Alone in its executable, so that the caches are still empty when the threads start.
TEST(UploadServiceGrpcConcurrencyTest, ConcurrentFirstCallsGetOneDescriptorPerMethod) {
  constexpr int kThreads = 16;
  std::latch start(kThreads);
  std::vector<const void*> uploads(kThreads);
  std::vector<const void*> finisheds(kThreads);
  // Read through the pointer each thread got, so a descriptor seen before it was
  // complete shows (and a sanitizer run reports the race).
  std::vector<std::string> names(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Half the threads start with the other method, so both contend for the lock.
      if (i % 2 == 0) uploads[i] = &UploadServiceGrpc::getUploadMethod();
      finisheds[i] = &UploadServiceGrpc::getFinishedMethod();
      if (i % 2 != 0) uploads[i] = &UploadServiceGrpc::getUploadMethod();
      names[i] = UploadServiceGrpc::getUploadMethod().fullMethodName() + " " +
                 UploadServiceGrpc::getFinishedMethod().fullMethodName();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(uploads[i], &UploadServiceGrpc::getUploadMethod()) << i;
    EXPECT_EQ(finisheds[i], &UploadServiceGrpc::getFinishedMethod()) << i;
    EXPECT_EQ(names[i],
              "com.corvanta.upload.UploadService/upload com.corvanta.upload.UploadService/finished")
        << i;
  }
}

}  // namespace
}  // namespace com::corvanta::upload::api
