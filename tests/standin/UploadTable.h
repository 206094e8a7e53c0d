#pragma once

#include <grpcpp/support/status_code_enum.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "upload/client/FileDescriptor.h"

// What the stand-in service's gRPC and HTTP fronts share: the open uploads by id, each
// with its parts and the staging file that they are written into, the writer of one
// part's bytes, the refusal that all of them raise, and the log both fronts write to.
namespace com::corvanta::upload::standin {

// A refusal of the stand-in service, in the vocabulary of gRPC status codes.
//
// The upload table raises it when a request cannot be served (an unknown upload, a
// missing part, a hostile file name); the gRPC front answers with the code and the
// message as they are, the HTTP front translates the code into an HTTP status.
// An immutable value: safe to read from any thread.
class ServiceError : public std::runtime_error {
 public:
  ServiceError(grpc::StatusCode code, const std::string& message);

  // The status code that the caller is answered with.
  grpc::StatusCode code() const noexcept { return code_; }

  // The HTTP status that stands for code() when a part upload is refused: 400, 403,
  // 404, 409 or 500.
  int httpStatus() const noexcept;

  // The message of error followed by those of the causes nested in it, joined by
  // ": ", for answers and log lines that must carry the whole story.
  static std::string describe(const std::exception& error);

 private:
  grpc::StatusCode code_;
};

// The stand-in service's log: one line per upload, part and finish.
//
// Thread-safe: the gRPC and HTTP threads write to it at the same time, and every
// line comes out whole.
class EventLog {
 public:
  // Writes to out, or nowhere when out is null; out must outlive the log.
  explicit EventLog(std::ostream* out) : out_(out) {}

  // Writes line and a line end, and flushes. Never fails.
  void write(std::string_view line);

 private:
  std::mutex mutex_;
  // Guarded by mutex_ while a line is written.
  std::ostream* const out_;
};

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

// Writes the bytes of one part, as they come off the network, at their offset into
// the upload's staging file, and reports to the upload whether the part arrived whole.
//
// Made by StagedUpload::beginPart, which marks the part as being received; a writer
// that is destroyed without a successful commit() marks the part missing again. It
// keeps its upload alive while it exists. Used by one thread at a time.
class PartWriter {
 public:
  PartWriter(std::shared_ptr<StagedUpload> upload, std::size_t index);
  PartWriter(PartWriter&& other) noexcept;
  PartWriter& operator=(PartWriter&&) = delete;
  PartWriter(const PartWriter&) = delete;
  PartWriter& operator=(const PartWriter&) = delete;
  ~PartWriter();

  // The number of bytes that the part must have.
  std::int64_t length() const;

  // Appends size bytes to the part. Fails with ServiceError(INVALID_ARGUMENT) when
  // they would run past the part's length and with std::system_error when the staging
  // file cannot be written.
  void write(const char* data, std::size_t size);

  // Marks the part as arrived. Fails with ServiceError(INVALID_ARGUMENT) when fewer
  // bytes than length() were written; the part then stays missing.
  void commit();

 private:
  std::shared_ptr<StagedUpload> upload_;
  std::size_t index_;
  std::int64_t written_ = 0;
  // True once the part's reception has been ended, by commit() or by a failure.
  bool ended_ = false;
};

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
