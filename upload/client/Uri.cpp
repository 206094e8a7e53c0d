/*
 * Checks a URI reference and splits it into scheme, host, port and path. A first scan checks the
 * character set and percent escapes across the whole text. The query and fragment are then cut off
 * at the first '?' or '#' and checked on their own. The head is split left to right: a scheme up
 * to a colon, an authority after "//", and the path. Every rejection goes through fail with an
 * absolute index, so each offset handed to checkComponent is a position in the full text.
 */
#include "upload/client/Uri.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace com::corvanta::upload::client {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isUnreserved(char c) {
  return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
  return c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
         c == '+' || c == ',' || c == ';' || c == '=';
}
bool isGenDelim(char c) {
  return c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' || c == '@';
}

// Only the reason and the position go into the message, so the URL's own text never appears in it.
[[noreturn]] void fail(std::string_view reason, std::size_t index) {
  throw std::invalid_argument("Not a valid URL: " + std::string(reason) + " at index " +
                              std::to_string(index));
}

// A component in which every character other than `extra` must be unreserved, a
// sub-delimiter or part of a percent escape (escapes were checked already).
void checkComponent(std::string_view text, std::size_t offset, std::string_view extra,
                    std::string_view what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isUnreserved(c) || isSubDelim(c) || c == '%' || extra.find(c) != std::string_view::npos) {
      continue;
    }
    fail("illegal character in " + std::string(what), offset + i);
  }
}

}  // namespace

Uri Uri::parse(std::string_view text) {
  // The character set and the percent escapes hold for every component alike.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // An escape needs two characters after '%'. For "a%4", i is 1, and i + 2 is 3, which is not
      // below the size of 3, so parsing fails at index 1. Skipping the two digits stops them from
      // being read again.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) {
        fail("malformed percent escape", i);
      }
      i += 2;
    } else if (!isUnreserved(c) && !isSubDelim(c) && !isGenDelim(c)) {
      fail("illegal character", i);
    }
  }

  Uri uri;
  const std::size_t hash = text.find('#');
  // The earlier of the first '?' and the first '#' ends the head. In "x#a?b", end stays at the
  // '#'.
  const std::size_t end = std::min(text.find('?'), hash);
  if (hash != std::string_view::npos) {
    // Gen-delimiters pass the first scan, so a second '#' or a bracket is only rejected here.
    checkComponent(text.substr(hash + 1), hash + 1, ":@/?", "fragment");
  }
  // A query exists only when a '?' comes before any '#'. With no '#', hash - end - 1 is huge, and
  // substr stops at the end of the text.
  if (end < hash) checkComponent(text.substr(end + 1, hash - end - 1), end + 1, ":@/?", "query");

  const std::string_view head = text.substr(0, end);
  std::size_t at = 0;
  // A colon before the first slash ends the scheme; a reference without a scheme may
  // not have one there at all.
  if (const std::size_t colon = head.find(':'); colon < head.find('/')) {
    // When the head has no slash, find('/') is npos and any colon counts, so "host:80" yields the
    // scheme "host".
    if (colon == 0 || !isAlpha(head[0])) fail("expected a scheme name", 0);
    for (std::size_t i = 1; i < colon; ++i) {
      const char c = head[i];
      if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
        fail("illegal character in scheme name", i);
      }
    }
    uri.scheme_ = std::string(head.substr(0, colon));
    at = colon + 1;
  }

  // When there is no scheme, at is still 0, so "//h/p" has an authority too.
  if (head.substr(at).starts_with("//")) {
    uri.hasAuthority_ = true;
    const std::size_t start = at + 2;
    const std::size_t stop = std::min(head.find('/', start), head.size());
    std::string_view authority = head.substr(start, stop - start);
    std::size_t hostAt = start;
    // The first '@' ends the user information, which may hold ':'. A later '@' then fails the host
    // check.
    if (const std::size_t userEnd = authority.find('@'); userEnd != std::string_view::npos) {
      checkComponent(authority.substr(0, userEnd), start, ":", "user information");
      authority.remove_prefix(userEnd + 1);
      hostAt += userEnd + 1;
    }
    std::size_t portAt = std::string_view::npos;
    if (authority.starts_with('[')) {
      const std::size_t close = authority.find(']');
      if (close == std::string_view::npos) fail("unterminated IP literal", hostAt);
      const std::string_view literal = authority.substr(1, close - 1);
      for (std::size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        // A literal that starts with v or V, such as "v1.x", may also hold unreserved characters
        // and sub-delimiters.
        const bool future = literal.starts_with('v') || literal.starts_with('V');
        if (isHex(c) || c == ':' || c == '.' || (future && (isUnreserved(c) || isSubDelim(c)))) {
          continue;
        }
        fail("illegal character in IP literal", hostAt + 1 + i);
      }
      // This check comes after the loop, so "[]" fails as empty, while "[x]" fails earlier on its
      // character.
      if (literal.empty()) fail("empty IP literal", hostAt);
      uri.host_ = std::string(authority.substr(0, close + 1));
      if (close + 1 < authority.size()) {
        if (authority[close + 1] != ':')
          fail("illegal character after IP literal", hostAt + close + 1);
        portAt = close + 2;
      }
    } else {
      const std::size_t colon = authority.find(':');
      uri.host_ = std::string(authority.substr(0, colon));
      checkComponent(uri.host_, hostAt, "", "host");
      if (colon != std::string_view::npos) portAt = colon + 1;
    }
    // portAt counts from the authority left after the user information, so hostAt + portAt + i is
    // an index into the whole text. An empty port, as in "h:", is kept as an empty string.
    if (portAt != std::string_view::npos) {
      const std::string_view port = authority.substr(portAt);
      for (std::size_t i = 0; i < port.size(); ++i) {
        if (!isDigit(port[i])) fail("illegal character in port", hostAt + portAt + i);
      }
      uri.port_ = std::string(port);
    }
    at = stop;
  }

  const std::string_view path = head.substr(at);
  checkComponent(path, at, ":@/", "path");
  uri.path_ = std::string(path);
  uri.text_ = std::string(text);
  return uri;
}

std::string Uri::displayText() const {
  std::string text;
  if (!scheme_.empty()) text += scheme_ + ":";
  if (hasAuthority_) {
    text += "//" + host_;
    if (!port_.empty()) text += ":" + port_;
  }
  return text + path_;
}

}  // namespace com::corvanta::upload::client
