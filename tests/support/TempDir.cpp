#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace com::corvanta::upload::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "upload-test-XXXXXX").string();
  // mkdtemp picks the unique name atomically, so parallel tests never collide.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::filesystem::filesystem_error("cannot create temporary directory", pattern,
                                            std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace com::corvanta::upload::test
