#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "upload/client/InputStream.h"

namespace com::corvanta::upload::client {

// A stream over a file opened for reading only: it reads from the file's read position
// onward and reports the end of data at the end of the file. The stream owns the file
// descriptor; close() releases it, and so does destruction if close() was not called.
//
// Used by one thread at a time.
class FileInputStream final : public InputStream {
 public:
  // Opens `path` for reading only, positioned at its start. Throws std::system_error
  // when the file cannot be opened.
  explicit FileInputStream(const std::filesystem::path& path);
  // Closes the file if it is still open; a failure of that close is ignored.
  ~FileInputStream() override;

  // Sets the read position to `offset`, which may lie past the end of the file (reads
  // then report the end of data). Throws std::invalid_argument for a negative offset
  // and std::system_error when the position cannot be set or the stream is closed.
  void position(std::int64_t offset);

  // Return the next byte or -1 at the end of the file; throw std::system_error on a
  // read failure or when the stream is closed.
  int read() override;
  std::int64_t read(std::span<std::byte> into) override;
  // Moves the read position forward by up to `n` bytes, never past the end of the
  // file; returns the distance moved. Throws std::system_error as read() does.
  std::int64_t skip(std::int64_t n) override;
  // Returns the bytes between the read position and the end of the file.
  std::int64_t available() override;
  // Closes the file; later calls do nothing. Throws std::system_error when the system
  // reports a failure (the descriptor is released all the same).
  void close() override;

 private:
  // Returns fd_, or throws std::system_error(EBADF) once the stream is closed.
  int openDescriptor() const;
  // Returns the read position and the size of the file.
  std::int64_t currentPosition() const;
  std::int64_t fileSize() const;

  // The open file descriptor, or -1 once closed.
  int fd_;
};

}  // namespace com::corvanta::upload::client
