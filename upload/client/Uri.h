#pragma once

#include <string>
#include <string_view>

namespace com::corvanta::upload::client {

// The parts of a URI reference (RFC 3986) that the HTTP client needs, and a strict
// syntax check: any character outside the URI character set (space, control
// characters, line breaks, non-ASCII bytes, "<", "\"", ...), a malformed percent
// escape, a bad scheme or port, or brackets outside an IP literal make the text no URI.
// A relative reference and an unknown scheme are syntactically fine: whether a URL can
// be used for a request is the client's decision.
//
// An immutable value: safe to copy and to share between threads.
class Uri {
 public:
  // Returns the parts of `text`. Throws std::invalid_argument naming the reason and the
  // index of the offending character, never the text itself (URLs carry secrets).
  static Uri parse(std::string_view text);

  // The text exactly as given.
  const std::string& text() const { return text_; }
  // The scheme as written, empty for a relative reference.
  const std::string& scheme() const { return scheme_; }
  // True when the reference has an authority ("//" after the scheme).
  bool hasAuthority() const { return hasAuthority_; }
  // The host as written (an IP literal with its brackets); empty when there is none.
  const std::string& host() const { return host_; }

  // Returns the URI without user information, query and fragment, for messages: signed
  // URLs carry their secrets in the query.
  std::string displayText() const;

 private:
  Uri() = default;

  std::string text_;
  std::string scheme_;
  bool hasAuthority_ = false;
  std::string host_;
  // The port digits and the path, kept for displayText(); either may be empty.
  std::string port_;
  std::string path_;
};

}  // namespace com::corvanta::upload::client
