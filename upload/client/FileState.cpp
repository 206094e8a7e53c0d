/*
 * Measures a file's identity, type, size and modification time with stat() or fstat() and phrases
 * problems as sentence endings placed after a path. Both of() overloads fill a FileState through
 * stateOf(), so a state measured by path and one measured on the opened descriptor compare field
 * by field in changeTo().
 */
#include "upload/client/FileState.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace com::corvanta::upload::client {
namespace {

FileState stateOf(const struct stat& info) {
  // The modification time becomes one nanosecond count: 2 seconds and 500 nanoseconds give
  // 2000000500.
  return FileState{
      .device = info.st_dev,
      .inode = info.st_ino,
      .kind = static_cast<mode_t>(info.st_mode & S_IFMT),
      .size = static_cast<std::int64_t>(info.st_size),
      .modified =
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
  };
}

}  // namespace

FileState FileState::of(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw std::filesystem::filesystem_error("Cannot read the size of the file", path,
                                            std::error_code(errno, std::generic_category()));
  }
  return stateOf(info);
}

FileState FileState::of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot read the state of the open file");
  }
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
  // Identity comes first, so a replaced file reads "was replaced" even when its size differs too;
  // size comes before time.
  if (now.device != device || now.inode != inode || now.kind != kind) return "was replaced";
  if (now.size != size) {
    return "changed size from " + std::to_string(size) + " to " + std::to_string(now.size) +
           " bytes";
  }
  // Reached only with identity and size unchanged, so this catches a same-size rewrite whose
  // timestamp moved.
  if (now.modified != modified) return "was modified";
  return std::nullopt;
}

UnsendableFile::~UnsendableFile() = default;

}  // namespace com::corvanta::upload::client
