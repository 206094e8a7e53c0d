#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace com::corvanta::upload::client {

// What the uploader measures of a local file before it opens an upload for it: which
// file it is (device, inode and kind), its size and when it was last modified. The
// service is told that size, so every part must come from that same file, unchanged,
// and so must the upload that `finished` completes.
//
// The modification time is the file system's, whose clock may advance in steps of a few
// milliseconds: a rewrite that keeps the size and falls into the same step as the
// measurement cannot be told apart. A change of size or of the file itself always can.
//
// A plain value: cheap to copy, safe to share between threads.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  // The file type bits of the mode (S_IFREG, S_IFDIR, ...).
  mode_t kind = 0;
  std::int64_t size = 0;
  // Nanoseconds since the epoch.
  std::int64_t modified = 0;

  // The state of the file that `path` names, symbolic links followed, measured without
  // opening it. Throws std::filesystem::filesystem_error when it cannot be read.
  static FileState of(const std::filesystem::path& path);
  // The state of the open file `fd`. Throws std::system_error when it cannot be read.
  static FileState of(int fd);

  // Nothing for a regular file; otherwise what the file is, as the end of a sentence
  // that begins with its path: "is a directory", "is not a regular file (a FIFO)".
  std::optional<std::string> notRegular() const;

  // Nothing when `now` is the same file with the same size and modification time;
  // otherwise what changed, as the end of a sentence that begins with the path: "was
  // replaced", "changed size from 3000 to 3100 bytes", "was modified".
  std::optional<std::string> changeTo(const FileState& now) const;
};

// A file that cannot be sent as it is: the path names something other than a regular
// file, or the file is no longer what was measured. The message begins with the path.
//
// Immutable once thrown; safe to read from any thread.
class UnsendableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~UnsendableFile() override;
};

}  // namespace com::corvanta::upload::client
