#pragma once

#include <filesystem>

namespace com::corvanta::upload::test {

// A fresh, uniquely named directory under the system's temporary directory,
// removed with everything in it when the object goes away. Tests that run in
// parallel each get their own. Not copyable; one owner, one thread.
class TempDir {
 public:
  // Creates the directory; throws std::filesystem::filesystem_error when it cannot.
  TempDir();
  // Removes the directory tree, ignoring failures.
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute path.
  const std::filesystem::path& path() const { return path_; }

 private:
  // Exists from construction until destruction.
  std::filesystem::path path_;
};

}  // namespace com::corvanta::upload::test
