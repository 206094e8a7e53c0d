/*
 * Captures a file's identity and change markers through stat, checks that a file is still as it
 * was measured, and streams its bytes. FileInputStream repeats that check by path before opening,
 * on the descriptor after opening, and at every end of data. A file that was replaced, resized or
 * touched therefore fails with UnsendableFile instead of sending other bytes. Reads smaller than a
 * block are served from a block buffer that is made only when first needed.
 */
#include "upload/client/LocalFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::client {
namespace {

// Only the S_IFMT bits of st_mode are kept, so a permission change is not a change of kind; the
// nanoseconds of mtime are kept too.
FileState stateOf(const struct stat& info) {
  return FileState{
      .device = info.st_dev,
      .inode = info.st_ino,
      .kind = static_cast<mode_t>(info.st_mode & S_IFMT),
      .size = static_cast<std::int64_t>(info.st_size),
      .modified = {.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec),
                   .nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec)},
  };
}

// errno is read when the exception is built, so this must be called straight after the failing
// call.
[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

FileState FileState::of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot read the state of " + path.string());
  }
  return stateOf(info);
}

FileState FileState::of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throwErrno("cannot read the state of the open file");
  return stateOf(info);
}

std::optional<std::string> FileState::notRegular() const {
  switch (kind) {
    case S_IFREG:
      return std::nullopt;
    case S_IFDIR:
      return "is a directory";
    case S_IFIFO:
      return "is not a regular file (a FIFO)";
    case S_IFSOCK:
      return "is not a regular file (a socket)";
    case S_IFCHR:
      return "is not a regular file (a character device)";
    case S_IFBLK:
      return "is not a regular file (a block device)";
    default:
      return "is not a regular file";
  }
}

std::optional<std::string> FileState::changeTo(const FileState& now) const {
  // Identity is checked before size, so another file is reported as replaced; for example, sizes
  // 100 and 80 give "changed size from 100 to 80 bytes".
  if (now.device != device || now.inode != inode || now.kind != kind) return "was replaced";
  if (now.size != size) {
    return "changed size from " + std::to_string(size) + " to " + std::to_string(now.size) +
           " bytes";
  }
  if (now.modified != modified) return "was modified";
  return std::nullopt;
}

UnsendableFile::~UnsendableFile() = default;

void expectUnchanged(const std::filesystem::path& path, const FileState& measured,
                     const std::string& name) {
  FileState now;
  try {
    now = FileState::of(path);
  } catch (const std::system_error& e) {
    // Only a missing file becomes UnsendableFile; any other stat failure, such as a denied
    // permission, propagates as the system_error.
    if (e.code() != std::errc::no_such_file_or_directory) throw;
    throw UnsendableFile(name + " was removed");
  }
  if (const auto change = measured.changeTo(now)) throw UnsendableFile(name + " " + *change);
}

FileInputStream::FileInputStream(const std::filesystem::path& path, const FileState& measured,
                                 std::string name)
    : measured_(measured), name_(std::move(name)) {
  // The path is checked before opening and the descriptor after, which catches a file swapped
  // between the stat and the open.
  expectUnchanged(path, measured, name_);
  open(path);
  expectMeasured(state());
}

void FileInputStream::open(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO swapped in for the file must not hold the open up until a
  // writer comes, which may be never. O_NOCTTY: a terminal never becomes ours.
  fd_.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd_) {
    if (errno == ENOENT) throw UnsendableFile(name_ + " was removed");
    throwErrno("cannot open the file for reading");
  }
  // A regular file gets ordinary reads back: the flag only had to cover the open.
  struct stat info {};
  // A failure of fstat or F_GETFL ends the check before F_SETFL is tried. A file that is not
  // regular keeps O_NONBLOCK, and against a regular measurement expectMeasured then reports it as
  // replaced.
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (::fstat(fd_.get(), &info) != 0 || flags < 0 ||
      (S_ISREG(info.st_mode) && ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)) {
    throwErrno("cannot set up reading the file");
  }
}

void FileInputStream::expectMeasured(const FileState& now) const {
  if (const auto change = measured_.changeTo(now)) throw UnsendableFile(name_ + " " + *change);
}

void FileInputStream::position(std::int64_t offset) {
  if (offset < 0) throw std::invalid_argument("read position must be non-negative");
  if (::lseek(openDescriptor(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    throwErrno("cannot set the read position");
  }
  // Buffered bytes belong to the old position and must be dropped.
  next_ = end_ = 0;
}

int FileInputStream::read() {
  std::byte one{};
  const std::int64_t got = read(std::span(&one, 1));
  // Any non-positive count becomes -1; otherwise std::byte converts to 0 through 255 because its
  // underlying type is unsigned char.
  return got <= 0 ? -1 : static_cast<int>(one);
}

std::int64_t FileInputStream::read(std::span<std::byte> into) {
  openDescriptor();
  if (into.empty()) return 0;
  if (next_ == end_) {
    // Only with the buffer empty: a span of at least kBlockSize reads straight into the caller's
    // memory, while a smaller one refills the block and takes its front part.
    if (into.size() >= kBlockSize) {
      const std::size_t got = readFile(into);
      return got == 0 ? -1 : static_cast<std::int64_t>(got);
    }
    if (!block_) block_ = std::make_unique<std::byte[]>(kBlockSize);
    next_ = 0;
    end_ = readFile(std::span(block_.get(), kBlockSize));
    if (end_ == 0) return -1;
  }
  // A span that arrives while bytes are still buffered gets only those bytes, which keeps the
  // stream in order.
  const std::size_t n = std::min(into.size(), end_ - next_);
  std::memcpy(into.data(), block_.get() + next_, n);
  next_ += n;
  return static_cast<std::int64_t>(n);
}

std::size_t FileInputStream::readFile(std::span<std::byte> into) {
  const std::size_t want =
      std::min(into.size(), static_cast<std::size_t>(std::numeric_limits<ssize_t>::max()));
  ssize_t got = 0;
  do {
    got = ::read(fd_.get(), into.data(), want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throwErrno("cannot read the file");
  if (got == 0) {
    // The end of a file that has shrunk since it was measured is not the end of its data.
    expectMeasured(state());
    // Nor is an end before the measured size of a file that has not changed: files under
    // /sys hold fewer bytes than their size says.
    const off_t at = ::lseek(fd_.get(), 0, SEEK_CUR);
    // If lseek fails, this check is skipped and the 0 is returned as the end of data. For example,
    // a file measured at 4096 bytes that ends at 17 throws "holds only 17 of the 4096 bytes".
    if (at >= 0 && at < measured_.size) {
      throw UnsendableFile(name_ + " holds only " + std::to_string(at) + " of the " +
                           std::to_string(measured_.size) + " bytes that its size says");
    }
  }
  return static_cast<std::size_t>(got);
}

std::int64_t FileInputStream::skip(std::int64_t n) {
  if (n <= 0) return 0;
  // currentPosition already subtracts the unread buffered bytes, so a skip inside the buffer only
  // advances next_. A longer skip seeks past it and drops the buffer, and a skip never goes beyond
  // the current file size.
  const std::int64_t at = currentPosition();
  const std::int64_t left = fileSize() - at;
  if (left <= 0) return 0;
  const std::int64_t step = std::min(n, left);
  if (step <= static_cast<std::int64_t>(end_ - next_)) {
    next_ += static_cast<std::size_t>(step);
    return step;
  }
  if (::lseek(fd_.get(), static_cast<off_t>(at + step), SEEK_SET) < 0) {
    throwErrno("cannot set the read position");
  }
  next_ = end_ = 0;
  return step;
}

std::int64_t FileInputStream::available() {
  // Uses the current size, not the measured one, and is clamped at 0 when the position lies beyond
  // a shrunken end.
  return std::max<std::int64_t>(0, fileSize() - currentPosition());
}

void FileInputStream::close() {
  if (!fd_) return;
  // The buffer is cleared before closing, so a failed close still leaves the stream closed, and
  // later reads throw EBADF through openDescriptor.
  block_.reset();
  next_ = end_ = 0;
  // Linux releases the descriptor even when close reports an error, so it must never
  // be closed a second time: ownership is given up first.
  if (::close(fd_.release()) != 0 && errno != EINTR) throwErrno("cannot close the file");
}

FileState FileInputStream::state() const { return FileState::of(openDescriptor()); }

int FileInputStream::openDescriptor() const {
  if (!fd_) throw std::system_error(EBADF, std::generic_category(), "the file is closed");
  return fd_.get();
}

std::int64_t FileInputStream::currentPosition() const {
  const off_t at = ::lseek(openDescriptor(), 0, SEEK_CUR);
  if (at < 0) throwErrno("cannot read the read position");
  // The kernel offset runs ahead by the unread buffered bytes; for example, offset 8192 with 500
  // bytes unread gives 7692.
  return at - static_cast<std::int64_t>(end_ - next_);
}

std::int64_t FileInputStream::fileSize() const {
  struct stat info {};
  if (::fstat(openDescriptor(), &info) != 0) throwErrno("cannot read the file's size");
  return info.st_size;
}

}  // namespace com::corvanta::upload::client
