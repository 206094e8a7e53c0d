/*
 * Parses an HTTP head into its start line and the three headers the bench acts on: Content-Length,
 * Expect and Connection. All other headers are ignored. Header names, and the Expect and
 * Connection values, compare without regard to case. Also defines HeadReader's methods, which find
 * the blank line ending a head in the buffered bytes and hand that head to parse.
 */
#include "bench/HttpHead.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace com::corvanta::upload::bench {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char keeps tolower defined for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

HttpHead HttpHead::parse(std::string_view text) {
  HttpHead head;
  bool first = true;
  // Splits on CRLF. The head's closing CRLF pair yields one empty line, which has no colon and is
  // skipped.
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    if (first) {
      head.startLine = line;
      first = false;
      continue;
    }
    const std::size_t colon = line.find(':');
    // A line without a colon is dropped silently rather than rejected.
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = trim(line.substr(colon + 1));
    if (equalsIgnoringCase(name, "Content-Length")) {
      const auto [at, error] =
          std::from_chars(value.data(), value.data() + value.size(), head.contentLength);
      if (error != std::errc() || at != value.data() + value.size() || head.contentLength < 0) {
        throw std::runtime_error("bad Content-Length: " + std::string(value));
      }
    } else if (equalsIgnoringCase(name, "Expect")) {
      // Example: "Expect: 100-Continue" sets true. Any other value sets false, and a later Expect
      // header overrides an earlier one.
      head.expectContinue = equalsIgnoringCase(value, "100-continue");
    } else if (equalsIgnoringCase(name, "Connection")) {
      head.close = equalsIgnoringCase(value, "close");
    }
  }
  return head;
}

std::string_view HttpHead::secondWord() const {
  std::string_view line = startLine;
  const std::size_t space = line.find(' ');
  // Example: "PUT /u1/3 HTTP/1.1" gives "/u1/3", and "PUT /x" gives "/x". A line with no space
  // gives an empty view.
  if (space == std::string_view::npos) return {};
  line.remove_prefix(space + 1);
  return line.substr(0, line.find(' '));
}

std::optional<HttpHead> HeadReader::next(Connection& connection) {
  char chunk[16 * 1024];
  for (;;) {
    // Each pass searches the whole buffer from its start, so a terminator split across two reads
    // is still found.
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end != std::string::npos) {
      HttpHead head = HttpHead::parse(std::string_view(buffer_).substr(0, end + 4));
      buffer_.erase(0, end + 4);
      return head;
    }
    if (buffer_.size() > kMaxHead) throw std::runtime_error("HTTP head too long");
    const std::size_t n = connection.read(chunk);
    if (n == 0) {
      if (buffer_.empty()) return std::nullopt;
      throw std::runtime_error("connection closed inside an HTTP head");
    }
    buffer_.append(chunk, n);
  }
}

std::size_t HeadReader::takeBuffered(std::size_t max) {
  const std::size_t n = std::min(max, buffer_.size());
  // Whatever the caller does not take here stays for the next head.
  buffer_.erase(0, n);
  return n;
}

}  // namespace com::corvanta::upload::bench
