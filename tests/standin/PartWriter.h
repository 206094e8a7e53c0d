#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace com::corvanta::upload::standin {

class StagedUpload;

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

}  // namespace com::corvanta::upload::standin
