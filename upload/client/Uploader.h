#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>

#include "upload/client/Clock.h"
#include "upload/client/RequestBody.h"

namespace com::corvanta::upload::client {

// Carries files, one at a time, from the local disk to the upload service, each part
// as the body of an HTTP PUT.
//
// Used from one thread only (the main thread); it takes no locks.
class Uploader {
 public:
  // Seconds between two progress lines of a part.
  static constexpr std::int64_t kProgressIntervalSeconds = 30;

  // An uploader whose progress lines are timed by `clock` and written to `out`, which
  // must outlive it. Throws std::invalid_argument when `clock` is null.
  Uploader(std::shared_ptr<const Clock> clock, std::ostream& out);

  // Returns the body of the part of `length` bytes at `start` in the file at `path`:
  // the file is opened and positioned now; while the body is read, progress lines are
  // printed, and one more when it is closed. Throws std::runtime_error("Failed to
  // upload <path>") with the input/output failure nested when the file cannot be
  // opened or positioned, and std::invalid_argument for a negative start or ("limit
  // must be non-negative") a negative length.
  RequestBody newBody(const std::filesystem::path& path, std::int64_t start,
                      std::int64_t length) const;

 private:
  // Never null.
  std::shared_ptr<const Clock> clock_;
  std::ostream& out_;
};

}  // namespace com::corvanta::upload::client
