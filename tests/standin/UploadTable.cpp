#include "tests/standin/UploadTable.h"

#include <stdexcept>
#include <utility>

#include "tests/standin/RandomHex.h"
#include "tests/standin/ServiceError.h"

namespace com::corvanta::upload::standin {
namespace {

// The name comes from the network and becomes a path in the output folder: only a
// plain name of one path element may pass.
void checkFileName(const std::string& fileName) {
  const char* problem = nullptr;
  if (fileName.empty()) {
    problem = "is empty";
  } else if (fileName == "." || fileName == "..") {
    problem = "names a directory";
  } else if (fileName.find('/') != std::string::npos) {
    problem = "holds a \"/\"";
  } else if (fileName.find('\0') != std::string::npos) {
    problem = "holds a NUL character";
  } else if (fileName.size() > 255) {
    problem = "is longer than 255 bytes";
  }
  if (problem != nullptr) {
    std::string shown = fileName.substr(0, 64);
    for (char& c : shown) {
      if (c == '\0') c = '?';
    }
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "file name \"" + shown + "\" " + problem + "; a plain file name is needed");
  }
}

}  // namespace

UploadTable::UploadTable(std::filesystem::path stagingDir, std::filesystem::path outputDir,
                         std::int64_t partSize)
    : stagingDir_(std::move(stagingDir)), outputDir_(std::move(outputDir)), partSize_(partSize) {
  if (partSize_ <= 0) throw std::invalid_argument("the part size must be positive");
}

std::shared_ptr<const StagedUpload> UploadTable::open(const std::string& fileName,
                                                      std::int64_t size) {
  checkFileName(fileName);
  if (size < 0) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "size " + std::to_string(size) + " of \"" + fileName + "\" is negative");
  }
  if (size > 0 && (size - 1) / partSize_ >= static_cast<std::int64_t>(kMaxParts)) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "size " + std::to_string(size) + " of \"" + fileName +
                           "\" needs more than " + std::to_string(kMaxParts) + " parts of " +
                           std::to_string(partSize_) + " bytes");
  }
  // 16 random bytes: ids never collide in practice, and one upload's id tells nothing
  // about another's.
  std::string id = randomHex(16);
  auto upload = std::make_shared<StagedUpload>(id, fileName, size, partSize_,
                                               stagingDir_ / (".upload-" + id + ".staging"));
  std::lock_guard lock(mutex_);
  uploads_.emplace(std::move(id), upload);
  return upload;
}

PartWriter UploadTable::beginPart(const std::string& uploadId, std::int64_t number,
                                  std::string_view signature) {
  return find(uploadId)->beginPart(number, signature);
}

std::filesystem::path UploadTable::finish(const std::string& uploadId) {
  std::shared_ptr<StagedUpload> upload = find(uploadId);
  std::filesystem::path file = upload->finishInto(outputDir_);
  std::lock_guard lock(mutex_);
  uploads_.erase(uploadId);
  return file;
}

std::shared_ptr<StagedUpload> UploadTable::find(const std::string& uploadId) const {
  std::lock_guard lock(mutex_);
  auto it = uploads_.find(uploadId);
  if (it == uploads_.end()) {
    throw ServiceError(grpc::StatusCode::NOT_FOUND,
                       "no open upload with id \"" + uploadId.substr(0, 64) + "\"");
  }
  return it->second;
}

}  // namespace com::corvanta::upload::standin
