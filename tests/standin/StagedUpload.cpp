/*
 * Keeps one upload's parts and staging file. The constructor cuts the size into signed byte ranges
 * and creates the file. beginPart checks a request and hands out a PartWriter, which writes
 * through writeAt and reports back through endPart. finishInto moves the file out once every part
 * has arrived. Arrival state and closed_ change only under mutex_, while the writes run outside
 * it.
 */
#include "tests/standin/StagedUpload.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "tests/standin/PartWriter.h"
#include "tests/standin/RandomHex.h"
#include "tests/standin/ServiceError.h"

namespace com::corvanta::upload::standin {
namespace {

// Cuts [0, size) into consecutive ranges: size 10 with partSize 4 gives {0,4}, {4,4}, {8,2}, and
// size 0 gives none; each range gets its own signature.
std::vector<StagedUpload::Part> splitIntoParts(std::int64_t size, std::int64_t partSize) {
  if (size < 0 || partSize <= 0) throw std::invalid_argument("size and part size out of range");
  std::vector<StagedUpload::Part> parts;
  for (std::int64_t start = 0; start < size; start += partSize) {
    // 16 random bytes make a signature that no client guesses.
    parts.push_back({start, std::min(partSize, size - start), randomHex(16)});
  }
  return parts;
}

client::FileDescriptor createStagingFile(const std::filesystem::path& path) {
  // O_EXCL makes creation fail when the path exists, so an upload never writes into, or later
  // removes, a file it did not create.
  client::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (file.get() < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot create staging file " + path.string());
  }
  return file;
}

}  // namespace

// parts_ must be ready before arrivals_, and stagingFile_ before file_, which the declaration
// order ensures; if creating the file throws, the destructor does not run and nothing is removed.
StagedUpload::StagedUpload(std::string id, std::string fileName, std::int64_t size,
                           std::int64_t partSize, std::filesystem::path stagingFile)
    : id_(std::move(id)),
      fileName_(std::move(fileName)),
      size_(size),
      parts_(splitIntoParts(size, partSize)),
      stagingFile_(std::move(stagingFile)),
      file_(createStagingFile(stagingFile_)),
      arrivals_(parts_.size(), Arrival::missing) {}

StagedUpload::~StagedUpload() {
  // A closed upload's file has already moved out; otherwise the staging file is dropped, and
  // errors are ignored so the destructor never throws.
  if (!closed_) {
    std::error_code ignored;
    std::filesystem::remove(stagingFile_, ignored);
  }
}

PartWriter StagedUpload::beginPart(std::int64_t number, std::string_view signature) {
  std::lock_guard lock(mutex_);
  const std::string name = "part " + std::to_string(number) + " of upload " + id_;
  if (closed_) throw ServiceError(grpc::StatusCode::NOT_FOUND, "upload " + id_ + " is finished");
  if (number < 1 || number > static_cast<std::int64_t>(parts_.size())) {
    throw ServiceError(grpc::StatusCode::NOT_FOUND,
                       "upload " + id_ + " has no part " + std::to_string(number));
  }
  const auto index = static_cast<std::size_t>(number - 1);
  const std::string& expected = parts_[index].signature;
  // Constant time, so the comparison does not tell how much of a forged signature matched.
  if (signature.size() != expected.size() ||
      CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
    throw ServiceError(grpc::StatusCode::PERMISSION_DENIED, "wrong signature for " + name);
  }
  // The signature is checked first, so a request without it cannot learn that a part is in
  // progress.
  if (arrivals_[index] == Arrival::receiving) {
    throw ServiceError(grpc::StatusCode::ABORTED, name + " is being received already");
  }
  // A part that arrived before may be sent again; until the new copy is whole it is
  // missing, because its bytes in the staging file are being overwritten.
  arrivals_[index] = Arrival::receiving;
  // shared_from_this needs the upload to be owned by a shared_ptr; the writer's copy keeps it
  // alive while it writes.
  return PartWriter(shared_from_this(), index);
}

std::filesystem::path StagedUpload::finishInto(const std::filesystem::path& outputDir) {
  // The lock is held across the move, so no part can begin meanwhile, and closed_ is set only
  // after success, so a failed move leaves the upload open to be finished again.
  std::lock_guard lock(mutex_);
  if (closed_) throw ServiceError(grpc::StatusCode::NOT_FOUND, "upload " + id_ + " is finished");
  if (const std::string missing = missingPartsLocked(); !missing.empty()) {
    throw ServiceError(grpc::StatusCode::FAILED_PRECONDITION,
                       "upload " + id_ + " of \"" + fileName_ + "\" is incomplete: " + missing);
  }
  const std::filesystem::path target = outputDir / fileName_;
  try {
    moveStagingFile(target);
  } catch (const std::exception&) {
    // The cause stays nested, so ServiceError::describe reports the file system's own message
    // after this one.
    std::throw_with_nested(ServiceError(grpc::StatusCode::INTERNAL,
                                        "cannot move upload " + id_ + " to " + target.string()));
  }
  closed_ = true;
  return target;
}

void StagedUpload::writeAt(std::int64_t at, const char* data, std::size_t size,
                           std::size_t index) const {
  // Not under mutex_: pwrite takes its offset explicitly and leaves the file position alone, so
  // parts write concurrently; short writes continue and EINTR retries.
  while (size > 0) {
    const ssize_t n = ::pwrite(file_.get(), data, size, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(),
                              "cannot write part " + std::to_string(index + 1) + " of upload " +
                                  id_ + " to " + stagingFile_.string());
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    at += n;
  }
}

void StagedUpload::endPart(std::size_t index, bool whole) {
  std::lock_guard lock(mutex_);
  arrivals_[index] = whole ? Arrival::arrived : Arrival::missing;
}

// The caller holds mutex_. With 12 of 25 parts not arrived it gives "12 of 25 parts have not
// arrived: ", the first ten numbers and ", ..."; with none missing, even with no parts at all, it
// gives the empty string.
std::string StagedUpload::missingPartsLocked() const {
  std::string numbers;
  std::size_t count = 0;
  for (std::size_t i = 0; i < arrivals_.size(); ++i) {
    if (arrivals_[i] == Arrival::arrived) continue;
    // Ten numbers say enough; a long list would drown the message.
    if (++count <= 10) {
      numbers += (count > 1 ? ", " : "") + std::to_string(i + 1);
      if (arrivals_[i] == Arrival::receiving) numbers += " (being received)";
    }
  }
  if (count == 0) return {};
  if (count > 10) numbers += ", ...";
  return std::to_string(count) + " of " + std::to_string(arrivals_.size()) +
         " parts have not arrived: " + numbers;
}

void StagedUpload::moveStagingFile(const std::filesystem::path& target) const {
  std::error_code error;
  // On one file system rename replaces the target in one step; any error other than a cross-device
  // link is thrown as it is.
  std::filesystem::rename(stagingFile_, target, error);
  if (!error) return;
  if (error != std::errc::cross_device_link)
    throw std::filesystem::filesystem_error("rename", stagingFile_, target, error);
  // The staging folder is on another file system: copy next to the target first, so
  // that the file still appears under its name in one step.
  const std::filesystem::path copy = target.parent_path() / (".upload-" + id_ + ".copy");
  try {
    std::filesystem::copy_file(stagingFile_, copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(copy, target);
  } catch (...) {
    // The removal reports into error, so a failed removal does not replace the exception that is
    // rethrown.
    std::filesystem::remove(copy, error);
    throw;
  }
  std::filesystem::remove(stagingFile_);
}

}  // namespace com::corvanta::upload::standin
