#include "tests/support/FileContents.h"

#include <fstream>
#include <stdexcept>

namespace com::corvanta::upload::test {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    bytes.append(block, static_cast<std::size_t>(in.gcount()));
  }
  // Reading ends at the end of the file, or early on a stream that never opened or
  // whose read failed; only the first is a whole file.
  if (!in.eof() || in.bad()) throw std::runtime_error("cannot read " + path.string());
  return bytes;
}

std::filesystem::path writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
  return path;
}

}  // namespace com::corvanta::upload::test
