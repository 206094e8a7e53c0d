/*
 * Streams one part into its byte range of the staging file, counting the bytes written so that
 * write refuses to run past the part's length and commit refuses a part that ends short; however
 * the writer ends, its upload hears of it once through endPart.
 */
#include "tests/standin/PartWriter.h"

#include <string>
#include <utility>

#include "tests/standin/ServiceError.h"
#include "tests/standin/StagedUpload.h"

namespace com::corvanta::upload::standin {

PartWriter::PartWriter(std::shared_ptr<StagedUpload> upload, std::size_t index)
    : upload_(std::move(upload)), index_(index) {}

PartWriter::PartWriter(PartWriter&& other) noexcept
    : upload_(std::move(other.upload_)),
      index_(other.index_),
      written_(other.written_),
      ended_(std::exchange(other.ended_, true)) {}

PartWriter::~PartWriter() {
  if (!ended_) upload_->endPart(index_, false);
}

std::int64_t PartWriter::length() const { return upload_->parts()[index_].length; }

void PartWriter::write(const char* data, std::size_t size) {
  const StagedUpload::Part& part = upload_->parts()[index_];
  // written_ never exceeds the length, so the difference is never negative; with length 100 and 90
  // bytes written, a 20-byte write is refused before any of it is written.
  if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(part.length - written_)) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "part " + std::to_string(index_ + 1) + " of upload " + upload_->id() +
                           " is longer than its " + std::to_string(part.length) + " bytes");
  }
  upload_->writeAt(part.start + written_, data, size, index_);
  written_ += static_cast<std::int64_t>(size);
}

void PartWriter::commit() {
  const std::int64_t length = this->length();
  if (written_ != length) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "part " + std::to_string(index_ + 1) + " of upload " + upload_->id() +
                           " ended after " + std::to_string(written_) + " of its " +
                           std::to_string(length) + " bytes");
  }
  ended_ = true;
  upload_->endPart(index_, true);
}

}  // namespace com::corvanta::upload::standin
