#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::standin {

class PartWriter;

// One open upload: its parts and the staging file that they are written into.
//
// Every part's bytes go straight to their offset in the staging file, so parts may
// arrive in any order and concurrently. When every part has arrived whole, the
// staging file is moved under the upload's file name into the output folder and the
// upload is closed; an upload that is dropped before that removes its staging file.
// Thread-safe: the id, file name, size and part list are fixed at construction; the
// arrival state of the parts is guarded by a lock of its own.
class StagedUpload : public std::enable_shared_from_this<StagedUpload> {
 public:
  // One byte range of the file and the signature that its URL carries.
  struct Part {
    std::int64_t start;
    std::int64_t length;
    std::string signature;
  };

  // Creates the staging file at stagingFile (which must not exist yet) and splits
  // size into parts of partSize bytes, the last one shorter; a size of 0 has no parts.
  // Fails with std::system_error when the staging file cannot be created.
  StagedUpload(std::string id, std::string fileName, std::int64_t size, std::int64_t partSize,
               std::filesystem::path stagingFile);
  StagedUpload(const StagedUpload&) = delete;
  StagedUpload& operator=(const StagedUpload&) = delete;
  ~StagedUpload();

  const std::string& id() const noexcept { return id_; }
  const std::string& fileName() const noexcept { return fileName_; }
  std::int64_t size() const noexcept { return size_; }
  const std::vector<Part>& parts() const noexcept { return parts_; }

  // Starts receiving part `number` (1-based) whose URL carried `signature`. Returns
  // the writer for its bytes. Fails with ServiceError: NOT_FOUND for a closed upload
  // or a number outside the part list, PERMISSION_DENIED for a wrong signature,
  // ABORTED while the same part is being received by another request.
  PartWriter beginPart(std::int64_t number, std::string_view signature);

  // Moves the assembled file into outputDir under fileName() (replacing a file of
  // that name) and closes the upload. Returns the path of the moved file. Fails with
  // ServiceError: NOT_FOUND when the upload is closed already, FAILED_PRECONDITION
  // while a part is missing or still being received (nothing is moved then), INTERNAL
  // when the file system refuses the move (the upload stays open).
  std::filesystem::path finishInto(const std::filesystem::path& outputDir);

 private:
  friend class PartWriter;

  enum class Arrival { missing, receiving, arrived };

  // Writes data at offset `at` of the staging file; fails with std::system_error.
  void writeAt(std::int64_t at, const char* data, std::size_t size, std::size_t index) const;
  // Ends the reception of part `index`: arrived when whole, missing otherwise.
  void endPart(std::size_t index, bool whole);
  // The 1-based numbers of parts that have not arrived, as text for a message.
  std::string missingPartsLocked() const;
  void moveStagingFile(const std::filesystem::path& target) const;

  const std::string id_;
  const std::string fileName_;
  const std::int64_t size_;
  const std::vector<Part> parts_;
  const std::filesystem::path stagingFile_;
  const client::FileDescriptor file_;

  mutable std::mutex mutex_;
  // One entry per part, in part order; guarded by mutex_.
  std::vector<Arrival> arrivals_;
  // Set once the file has been moved out; no part is accepted afterwards. Guarded by
  // mutex_.
  bool closed_ = false;
};

}  // namespace com::corvanta::upload::standin
