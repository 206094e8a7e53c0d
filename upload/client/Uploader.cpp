#include "upload/client/Uploader.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "upload/client/BoundedInputStream.h"
#include "upload/client/FileInputStream.h"
#include "upload/client/PartProgressStream.h"

namespace com::corvanta::upload::client {

Uploader::Uploader(std::shared_ptr<const Clock> clock, std::ostream& out)
    : clock_(std::move(clock)), out_(out) {
  if (!clock_) throw std::invalid_argument("no clock");
}

RequestBody Uploader::newBody(const std::filesystem::path& path, std::int64_t start,
                              std::int64_t length) const {
  try {
    auto file = std::make_unique<FileInputStream>(path);
    file->position(start);
    // The clock starts before the request goes out, so reaching the server counts into
    // the first interval and into the average rate.
    const std::int64_t startTime = clock_->nanoTime();
    auto part = std::make_unique<BoundedInputStream>(std::move(file), length);
    auto progress =
        std::make_unique<PartProgressStream>(std::move(part), kProgressIntervalSeconds,
                                             std::chrono::seconds{1}, startTime, clock_, out_);
    return RequestBody(std::move(progress), length);
  } catch (const std::system_error&) {
    // Input/output failures only; invalid arguments pass unchanged.
    std::throw_with_nested(std::runtime_error("Failed to upload " + path.string()));
  }
}

}  // namespace com::corvanta::upload::client
