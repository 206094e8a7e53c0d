#include "tests/standin/UploadTable.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::standin {
namespace {

// Lower-case hexadecimal text of `bytes` bytes from OpenSSL's cryptographic random
// generator: upload ids and the signatures of part URLs, which a client must not be
// able to guess. Safe to call from any thread. Fails with std::runtime_error when
// the generator cannot deliver.
std::string randomHex(std::size_t bytes) {
  // 16 bytes become 32 hexadecimal characters.
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("the random generator failed");
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes);
  // High nibble first: the byte 0x3f becomes "3f".
  for (unsigned char b : raw) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0xF]);
  }
  return text;
}

// Part boundaries: a size of 2500 with parts of 1000 gives (0, 1000), (1000, 1000) and (2000,
// 500); a size of 0 gives no parts.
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
  // O_EXCL makes the open fail when the file already exists, so an upload never writes into an
  // existing file. O_CLOEXEC keeps the descriptor out of programs that the process executes.
  client::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  // A negative descriptor means the open failed; errno is read before anything else can change it.
  if (file.get() < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot create staging file " + path.string());
  }
  return file;
}

// The name comes from the network and becomes a path in the output folder: only a
// plain name of one path element may pass.
void checkFileName(const std::string& fileName) {
  // The first rule that fails names the problem.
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
    // Only the first 64 bytes are echoed, with each NUL shown as '?', so a long or binary name
    // does not swell or cut the message.
    std::string shown = fileName.substr(0, 64);
    for (char& c : shown) {
      if (c == '\0') c = '?';
    }
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "file name \"" + shown + "\" " + problem + "; a plain file name is needed");
  }
}

}  // namespace

ServiceError::ServiceError(grpc::StatusCode code, const std::string& message)
    : std::runtime_error(message), code_(code) {}

// ABORTED, raised while a part is already being received, and FAILED_PRECONDITION become 409.
// Unlisted codes such as INTERNAL become 500.
int ServiceError::httpStatus() const noexcept {
  switch (code_) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::OUT_OF_RANGE:
      return 400;
    case grpc::StatusCode::PERMISSION_DENIED:
      return 403;
    case grpc::StatusCode::NOT_FOUND:
      return 404;
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::ABORTED:
      return 409;
    default:
      return 500;
  }
}

// Recursive: rethrow_if_nested does nothing for an error without a nested cause, so the text stays
// as it is. Otherwise the cause's own description, with its causes, is appended after ": ", as
// when a failed rename follows "cannot move upload …".
std::string ServiceError::describe(const std::exception& error) {
  std::string text = error.what();
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& cause) {
    text += ": " + describe(cause);
  } catch (...) {
    text += ": unknown failure";
  }
  return text;
}

void EventLog::write(std::string_view line) {
  // out_ never changes after construction, so it is checked before the lock is taken; the lock
  // keeps lines from different threads apart.
  if (out_ == nullptr) return;
  std::lock_guard lock(mutex_);
  *out_ << line << '\n' << std::flush;
}

// Members are initialized in declaration order. parts_ comes first, so an invalid size throws
// before any file exists; stagingFile_ comes before file_, which uses it; arrivals_ comes last and
// is sized from parts_.
StagedUpload::StagedUpload(std::string id, std::string fileName, std::int64_t size,
                           std::int64_t partSize, std::filesystem::path stagingFile)
    : id_(std::move(id)),
      fileName_(std::move(fileName)),
      size_(size),
      parts_(splitIntoParts(size, partSize)),
      stagingFile_(std::move(stagingFile)),
      file_(createStagingFile(stagingFile_)),
      arrivals_(parts_.size(), Arrival::missing) {}

// Runs when the last shared_ptr goes, held by the table or by a PartWriter. An upload that was
// never finished removes its staging file here, and errors are ignored so that the destructor does
// not throw.
StagedUpload::~StagedUpload() {
  if (!closed_) {
    std::error_code ignored;
    std::filesystem::remove(stagingFile_, ignored);
  }
}

// The checks run under the lock in this order: closed, part number, signature, then whether the
// part is busy. A request with a wrong signature therefore learns nothing about the part's state.
PartWriter StagedUpload::beginPart(std::int64_t number, std::string_view signature) {
  std::lock_guard lock(mutex_);
  const std::string name = "part " + std::to_string(number) + " of upload " + id_;
  if (closed_) throw ServiceError(grpc::StatusCode::NOT_FOUND, "upload " + id_ + " is finished");
  if (number < 1 || number > static_cast<std::int64_t>(parts_.size())) {
    throw ServiceError(grpc::StatusCode::NOT_FOUND,
                       "upload " + id_ + " has no part " + std::to_string(number));
  }
  const auto index = static_cast<std::size_t>(number - 1);
  // The lengths are compared first because CRYPTO_memcmp compares a fixed count of bytes.
  const std::string& expected = parts_[index].signature;
  // Constant time, so the comparison does not tell how much of a forged signature matched.
  if (signature.size() != expected.size() ||
      CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
    throw ServiceError(grpc::StatusCode::PERMISSION_DENIED, "wrong signature for " + name);
  }
  if (arrivals_[index] == Arrival::receiving) {
    throw ServiceError(grpc::StatusCode::ABORTED, name + " is being received already");
  }
  // A part that arrived before may be sent again; until the new copy is whole it is
  // missing, because its bytes in the staging file are being overwritten.
  arrivals_[index] = Arrival::receiving;
  // shared_from_this needs the upload to be owned by a shared_ptr, which open provides through
  // make_shared; the writer then keeps the upload alive after the table drops it.
  return PartWriter(shared_from_this(), index);
}

std::filesystem::path StagedUpload::finishInto(const std::filesystem::path& outputDir) {
  // The lock is held through the move, so no beginPart can start on the file while it is being
  // moved.
  std::lock_guard lock(mutex_);
  if (closed_) throw ServiceError(grpc::StatusCode::NOT_FOUND, "upload " + id_ + " is finished");
  // A part that is still being received counts as missing, so the file is never moved while bytes
  // are being written into it.
  if (const std::string missing = missingPartsLocked(); !missing.empty()) {
    throw ServiceError(grpc::StatusCode::FAILED_PRECONDITION,
                       "upload " + id_ + " of \"" + fileName_ + "\" is incomplete: " + missing);
  }
  const std::filesystem::path target = outputDir / fileName_;
  try {
    moveStagingFile(target);
  } catch (const std::exception&) {
    std::throw_with_nested(ServiceError(grpc::StatusCode::INTERNAL,
                                        "cannot move upload " + id_ + " to " + target.string()));
  }
  // Set only after the move succeeded, so a failed move leaves the upload open for another finish.
  closed_ = true;
  return target;
}

void StagedUpload::writeAt(std::int64_t at, const char* data, std::size_t size,
                           std::size_t index) const {
  // Loops because pwrite may write fewer bytes than asked or be interrupted (EINTR). Runs without
  // mutex_: part ranges do not overlap, and beginPart admits one writer per part at a time.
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
  // A part whose reception failed becomes missing again, so a new request can resend it.
  arrivals_[index] = whole ? Arrival::arrived : Arrival::missing;
}

// The caller holds mutex_. With 3 parts and only part 2 absent, the result is "1 of 3 parts have
// not arrived: 2"; with 12 parts absent, the first ten numbers are listed and ", ..." follows.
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
  // Empty text means every part has arrived; finishInto relies on this.
  if (count == 0) return {};
  if (count > 10) numbers += ", ...";
  return std::to_string(count) + " of " + std::to_string(arrivals_.size()) +
         " parts have not arrived: " + numbers;
}

// On the same file system, rename replaces the target in one step.
void StagedUpload::moveStagingFile(const std::filesystem::path& target) const {
  std::error_code error;
  std::filesystem::rename(stagingFile_, target, error);
  if (!error) return;
  if (error != std::errc::cross_device_link)
    throw std::filesystem::filesystem_error("rename", stagingFile_, target, error);
  // The staging folder is on another file system: copy next to the target first, so
  // that the file still appears under its name in one step.
  const std::filesystem::path copy = target.parent_path() / (".upload-" + id_ + ".copy");
  // On failure, the half-made copy is removed and the error rethrown; the staging file is still in
  // place, so the upload can be finished again.
  try {
    std::filesystem::copy_file(stagingFile_, copy,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(copy, target);
  } catch (...) {
    std::filesystem::remove(copy, error);
    throw;
  }
  std::filesystem::remove(stagingFile_);
}

PartWriter::PartWriter(std::shared_ptr<StagedUpload> upload, std::size_t index)
    : upload_(std::move(upload)), index_(index) {}

// The source is marked ended, so its destructor does not call endPart through the pointer it no
// longer holds.
PartWriter::PartWriter(PartWriter&& other) noexcept
    : upload_(std::move(other.upload_)),
      index_(other.index_),
      written_(other.written_),
      ended_(std::exchange(other.ended_, true)) {}

// A writer left behind by a failed write, a broken connection or a failed commit puts its part
// back to missing.
PartWriter::~PartWriter() {
  if (!ended_) upload_->endPart(index_, false);
}

std::int64_t PartWriter::length() const { return upload_->parts()[index_].length; }

void PartWriter::write(const char* data, std::size_t size) {
  const StagedUpload::Part& part = upload_->parts()[index_];
  // The values are compared as unsigned, so a huge size cannot overflow the check. With a length
  // of 1000 and 600 bytes written, 401 more bytes are refused before anything is written, while
  // 400 pass.
  if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(part.length - written_)) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "part " + std::to_string(index_ + 1) + " of upload " + upload_->id() +
                           " is longer than its " + std::to_string(part.length) + " bytes");
  }
  // The new bytes go directly after those already written, counted from the part's start.
  upload_->writeAt(part.start + written_, data, size, index_);
  written_ += static_cast<std::int64_t>(size);
}

void PartWriter::commit() {
  const std::int64_t length = this->length();
  // When the part is short, ended_ stays false, so the destructor marks the part missing.
  if (written_ != length) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "part " + std::to_string(index_ + 1) + " of upload " + upload_->id() +
                           " ended after " + std::to_string(written_) + " of its " +
                           std::to_string(length) + " bytes");
  }
  ended_ = true;
  upload_->endPart(index_, true);
}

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
  // (size - 1) / partSize_ is the index of the last part, which must stay below kMaxParts: with
  // parts of 1000 bytes, 10,000,000 bytes fit into 10,000 parts, while 10,000,001 would need
  // 10,001. A size of 0 is skipped because it has no parts.
  if (size > 0 && (size - 1) / partSize_ >= static_cast<std::int64_t>(kMaxParts)) {
    throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                       "size " + std::to_string(size) + " of \"" + fileName +
                           "\" needs more than " + std::to_string(kMaxParts) + " parts of " +
                           std::to_string(partSize_) + " bytes");
  }
  // 16 random bytes: ids never collide in practice, and one upload's id tells nothing
  // about another's.
  std::string id = randomHex(16);
  // The staging file is created outside the table's lock; only the map insert below needs the
  // lock.
  auto upload = std::make_shared<StagedUpload>(id, fileName, size, partSize_,
                                               stagingDir_ / (".upload-" + id + ".staging"));
  std::lock_guard lock(mutex_);
  uploads_.emplace(std::move(id), upload);
  return upload;
}

PartWriter UploadTable::beginPart(const std::string& uploadId, std::int64_t number,
                                  std::string_view signature) {
  // find hands out its own shared_ptr, so the upload stays alive through beginPart even if a
  // concurrent finish drops it from the map; beginPart then refuses the request because the upload
  // is closed.
  return find(uploadId)->beginPart(number, signature);
}

std::filesystem::path UploadTable::finish(const std::string& uploadId) {
  std::shared_ptr<StagedUpload> upload = find(uploadId);
  // Runs outside the table's lock, so work on other uploads goes on during a slow move. If the
  // move fails, the exception skips the erase and the upload stays open. When two finishes of one
  // id run at once, the second finds the upload closed and gets NOT_FOUND.
  std::filesystem::path file = upload->finishInto(outputDir_);
  std::lock_guard lock(mutex_);
  uploads_.erase(uploadId);
  return file;
}

std::shared_ptr<StagedUpload> UploadTable::find(const std::string& uploadId) const {
  std::lock_guard lock(mutex_);
  auto it = uploads_.find(uploadId);
  // At most 64 bytes of the unknown id are echoed in the message.
  if (it == uploads_.end()) {
    throw ServiceError(grpc::StatusCode::NOT_FOUND,
                       "no open upload with id \"" + uploadId.substr(0, 64) + "\"");
  }
  return it->second;
}

}  // namespace com::corvanta::upload::standin
