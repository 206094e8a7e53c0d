#pragma once

#include <filesystem>
#include <memory>

#include "upload/client/LocalFile.h"

namespace com::corvanta::upload::test {

// Opens `path` as the uploader opens a file that it has just measured, for tests that
// read a file through the stream without measuring it themselves. Throws as the
// stream's constructor does, and std::system_error when the file cannot be measured.
inline std::unique_ptr<client::FileInputStream> openMeasuredNow(const std::filesystem::path& path) {
  return std::make_unique<client::FileInputStream>(path, client::FileState::of(path),
                                                   path.string());
}

}  // namespace com::corvanta::upload::test
