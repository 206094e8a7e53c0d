#pragma once

#include <sys/types.h>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "upload/client/FileDescriptor.h"
#include "upload/client/InputStream.h"

// The local file that is being uploaded: what the uploader measured of it, the stream
// that reads a part of it, and the failure of a file that cannot be sent as it is.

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
// Only what a change of the file's content shows is measured: the inode's change time,
// which a chmod, a chown, an extended attribute or a new hard link also moves, is not.
//
// A plain value: cheap to copy, safe to share between threads.
struct FileState {
  // A time as the file system gives it: seconds since the epoch and the nanoseconds
  // within that second. Kept as the pair, never folded into one count of nanoseconds,
  // which 64 bits cannot hold for dates after April 2262.
  struct Time {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    friend auto operator<=>(const Time&, const Time&) = default;
  };

  dev_t device = 0;
  ino_t inode = 0;
  // The file type bits of the mode (S_IFREG, S_IFDIR, ...).
  mode_t kind = 0;
  std::int64_t size = 0;
  Time modified{};

  // The state of the file that `path` names, symbolic links followed, measured without
  // opening it. Throws std::system_error when it cannot be read.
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

// A file that cannot be sent as it is: the argument names no file, or something other
// than a regular file, or the file is no longer what was measured. The message names
// the path as the user gave it.
//
// Immutable once thrown; safe to read from any thread.
class UnsendableFile : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~UnsendableFile() override;
};

// Throws UnsendableFile, its message beginning with `name` (the path as the user gave
// it), when `path` no longer names the file `measured` unchanged ("<name> was removed",
// "<name> was replaced", ...); std::system_error when the path cannot be looked at.
// Opens nothing, so it needs no read permission.
void expectUnchanged(const std::filesystem::path& path, const FileState& measured,
                     const std::string& name);

// Reads a file from its read position to its end. Owns the file descriptor; close()
// releases it, and so does destruction if close() was not called.
//
// Callers read in small chunks (the HTTP client takes 4096 bytes at a time), and one
// system call per small chunk would cost several times what the copying does. So the
// stream reads the file in blocks of kBlockSize bytes into a buffer of its own and hands
// the chunks out from there; a read of a whole block or more goes straight into the
// caller's buffer. The read position seen through the stream is that of the bytes
// handed out, not the file descriptor's.
//
// Used by one thread at a time.
class FileInputStream final : public InputStream {
 public:
  // Bytes read from the file by one system call (at most), when a caller asks for less.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  // Opens `path` for reading only, positioned at its start; it must still name the file
  // `measured`, unchanged. The path is looked at before the open, so that whatever
  // replaced the file is not even opened in all but a narrow race, and the open file is
  // checked again. The open never waits: a FIFO or device is opened at once and its
  // reads fail rather than wait for a writer; a regular file gets ordinary reads.
  //
  // A read that meets the end of the file checks it once more: a file that shrank, or
  // whose data ends before its measured size ("<name> holds only 23 of the 4096 bytes
  // that its size says"), fails rather than passing for a part that reaches past its end.
  //
  // Throws UnsendableFile, its message beginning with `name` (the path as the user gave
  // it), when the file was removed or is no longer the file measured, and
  // std::system_error when it cannot be looked at or opened.
  FileInputStream(const std::filesystem::path& path, const FileState& measured, std::string name);

  // Sets the read position to `offset`, which may lie past the end of the file (reads
  // then report the end of data). Throws std::invalid_argument for a negative offset
  // and std::system_error when the position cannot be set or the stream is closed.
  void position(std::int64_t offset);

  // Return the next byte or -1 at the end of the file; throw std::system_error on a
  // read failure or when the stream is closed, and UnsendableFile when the end came
  // because the file measured at the open has changed since.
  int read() override;
  std::int64_t read(std::span<std::byte> into) override;
  // Moves the read position forward by up to `n` bytes, never past the end of the
  // file; returns the distance moved. Throws std::system_error as read() does.
  std::int64_t skip(std::int64_t n) override;
  // Returns the bytes between the read position and the end of the file.
  std::int64_t available() override;
  // The state of the open file, whatever has become of its path since. Throws
  // std::system_error when it cannot be read or the stream is closed.
  FileState state() const;

  // Closes the file; later calls do nothing. Throws std::system_error when the system
  // reports a failure (the descriptor is released all the same).
  void close() override;

 private:
  // Opens `path` into fd_, never waiting; a missing file is an UnsendableFile ("<name>
  // was removed").
  void open(const std::filesystem::path& path);
  // Throws UnsendableFile when `now` is not the file measured, unchanged.
  void expectMeasured(const FileState& now) const;
  // Returns fd_, or throws std::system_error(EBADF) once the stream is closed.
  int openDescriptor() const;
  // Returns the read position of the stream (the descriptor's, less what is buffered)
  // and the size of the file.
  std::int64_t currentPosition() const;
  std::int64_t fileSize() const;
  // Reads up to `into.size()` bytes at the descriptor's position; returns the count, 0
  // at the end of the file. Throws std::system_error on a read failure.
  std::size_t readFile(std::span<std::byte> into);

  // The file as it was measured, and the path as the user gave it.
  FileState measured_;
  std::string name_;
  // The open file descriptor, or -1 once closed.
  // Closed by close(), or on destruction (ignoring a failure) if close() was not called.
  FileDescriptor fd_;
  // Bytes read from the file and not yet handed out: block_[next_, end_). The block is
  // allocated on the first buffered read.
  std::unique_ptr<std::byte[]> block_;
  std::size_t next_ = 0;
  std::size_t end_ = 0;
};

}  // namespace com::corvanta::upload::client
