// Memos of a shared message filled by several threads at once.
#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "tests/api/MessageTesting.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadResponse.h"

namespace com::corvanta::upload::api {
namespace {

constexpr int kThreads = 8;

// Runs read(message) on kThreads threads that all start together, on copies of one
// fresh message, and returns what each saw.
template <class M, class Read>
std::vector<std::int32_t> readConcurrently(const M& message, Read read) {
  std::vector<std::int32_t> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i, copy = message] {
      start.arrive_and_wait();
      seen[static_cast<std::size_t>(i)] = read(copy);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return seen;
}

TEST(MessageConcurrencyTest, ConcurrentFirstReadsOfTheMemosAgree) {
  const std::string input = "0A 03 61 62 63 12 08 0A 01 70 12 01 75 20 05 12 00 2A 01 7A";
  // An equal message decoded separately gives the values to expect.
  const UploadResponse reference = UploadResponse::parser().parsePartialFrom(test::hex(input));
  const std::int32_t hash = reference.hashCode();
  const std::int32_t size = reference.getSerializedSize();

  const UploadResponse fresh = UploadResponse::parser().parsePartialFrom(test::hex(input));
  for (const std::int32_t seen :
       readConcurrently(fresh, [](const UploadResponse& m) { return m.hashCode(); })) {
    EXPECT_EQ(seen, hash);
  }
  const UploadResponse other = UploadResponse::parser().parsePartialFrom(test::hex(input));
  for (const std::int32_t seen :
       readConcurrently(other, [](const UploadResponse& m) { return m.getSerializedSize(); })) {
    EXPECT_EQ(seen, size);
  }

  const UploadRequest request = UploadRequest::newBuilder().setFileName("f").setSize(9).build();
  const std::int32_t requestHash =
      UploadRequest::newBuilder().setFileName("f").setSize(9).build().hashCode();
  for (const std::int32_t seen :
       readConcurrently(request, [](const UploadRequest& m) { return m.hashCode(); })) {
    EXPECT_EQ(seen, requestHash);
  }
}

}  // namespace
}  // namespace com::corvanta::upload::api
