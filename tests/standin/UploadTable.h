#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "tests/standin/PartWriter.h"
#include "tests/standin/StagedUpload.h"

namespace com::corvanta::upload::standin {

// The open uploads of the stand-in service, by id.
//
// The gRPC front opens and finishes uploads through it, the HTTP front receives their
// parts. Thread-safe: every operation may be called from any thread at any time; the
// table's lock guards only the map, each upload guards its own parts.
class UploadTable {
 public:
  // Staging files go to stagingDir, finished files to outputDir (both must exist);
  // uploads are split into parts of partSize bytes. Fails with std::invalid_argument
  // when partSize is not positive.
  UploadTable(std::filesystem::path stagingDir, std::filesystem::path outputDir,
              std::int64_t partSize);

  // The most parts that one upload is split into; a larger file is refused, so that
  // a bogus size cannot make the service build a huge answer.
  static constexpr std::size_t kMaxParts = 10000;

  // Opens an upload with a fresh random id for a file of size bytes that is to be
  // stored as fileName. Returns the upload with its parts. Fails with
  // ServiceError(INVALID_ARGUMENT) when the name is not a plain file name (empty, ".",
  // "..", longer than 255 bytes, holding "/" or NUL), when size is negative or needs
  // more than kMaxParts parts, and with std::system_error when the staging file
  // cannot be created.
  std::shared_ptr<const StagedUpload> open(const std::string& fileName, std::int64_t size);

  // Starts receiving part `number` (1-based) of the upload uploadId; see
  // StagedUpload::beginPart. Fails with ServiceError(NOT_FOUND) for an unknown id.
  PartWriter beginPart(const std::string& uploadId, std::int64_t number,
                       std::string_view signature);

  // Moves the assembled file of uploadId into the output folder and forgets the
  // upload. Returns the path of the file. Fails with ServiceError: NOT_FOUND for an
  // unknown id, FAILED_PRECONDITION while parts are missing (the upload stays open
  // and nothing is moved), INTERNAL when the move fails.
  std::filesystem::path finish(const std::string& uploadId);

 private:
  std::shared_ptr<StagedUpload> find(const std::string& uploadId) const;

  const std::filesystem::path stagingDir_;
  const std::filesystem::path outputDir_;
  const std::int64_t partSize_;

  mutable std::mutex mutex_;
  // Uploads that are open: made by open(), dropped by a successful finish(). Guarded
  // by mutex_.
  std::unordered_map<std::string, std::shared_ptr<StagedUpload>> uploads_;
};

}  // namespace com::corvanta::upload::standin
