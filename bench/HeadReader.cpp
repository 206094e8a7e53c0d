/*
 * Collects connection bytes in buffer_ until a blank line closes a head, then parses and removes
 * exactly that head. Body bytes that arrived with it stay buffered. The caller drains those with
 * takeBuffered before reading the rest of the body from the connection.
 */
#include "bench/HeadReader.h"

#include <algorithm>
#include <stdexcept>

namespace com::corvanta::upload::bench {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;

}  // namespace

std::optional<HttpHead> HeadReader::next(Connection& connection) {
  char chunk[16 * 1024];
  for (;;) {
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end != std::string::npos) {
      HttpHead head = HttpHead::parse(std::string_view(buffer_).substr(0, end + 4));
      buffer_.erase(0, end + 4);
      return head;
    }
    // The limit is checked before each read, so the buffer can pass 64 KiB by up to one 16 KiB
    // chunk before this throws.
    if (buffer_.size() > kMaxHead) throw std::runtime_error("HTTP head too long");
    const std::size_t n = connection.read(chunk);
    if (n == 0) {
      // A close between heads is the normal end of a kept-alive connection.
      if (buffer_.empty()) return std::nullopt;
      throw std::runtime_error("connection closed inside an HTTP head");
    }
    buffer_.append(chunk, n);
  }
}

std::size_t HeadReader::takeBuffered(std::size_t max) {
  const std::size_t n = std::min(max, buffer_.size());
  // Erasing shifts the remaining bytes, and the next head is searched for from their start.
  buffer_.erase(0, n);
  return n;
}

}  // namespace com::corvanta::upload::bench
