/*
 * Checks Uri::parse against two tables. Valid references must split into the expected scheme, host
 * and display text. Invalid text must be refused with std::invalid_argument, and the message must
 * quote none of that text.
 */
#include "upload/client/Uri.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace com::corvanta::upload::client {
namespace {

// The rows show that the display text keeps the scheme, host, port and path but drops user
// information, query and fragment, and that an empty port such as "h:" leaves no colon. Scheme
// case, IPv6 brackets and dot segments stay as written. Relative or empty text parses with an
// empty scheme or host.
TEST(UriTest, PartsOfValidReferences) {
  struct Case {
    std::string text;
    std::string scheme;
    std::string host;
    std::string display;  // scheme, authority without user information, port and path
  };
  const std::vector<Case> cases = {
      {"https://parts.example.com/b/k?X-Sig=a%2Fb&n=1#f", "https", "parts.example.com",
       "https://parts.example.com/b/k"},
      {"http://user:pw@127.0.0.1:8080", "http", "127.0.0.1", "http://127.0.0.1:8080"},
      {"HTTP://[::1]:9/a/../b;c=d", "HTTP", "[::1]", "HTTP://[::1]:9/a/../b;c=d"},
      {"http://h:/x", "http", "h", "http://h/x"},
      {"http:///x", "http", "", "http:///x"},
      {"http:/x", "http", "", "http:/x"},
      {"file:///etc/passwd", "file", "", "file:///etc/passwd"},
      {"mailto:a@b.c", "mailto", "", "mailto:a@b.c"},
      {"//host/p?q", "", "host", "//host/p"},
      {"part/1?q=1", "", "", "part/1"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const Uri uri = Uri::parse(c.text);
    EXPECT_EQ(uri.scheme(), c.scheme) << c.text;
    EXPECT_EQ(uri.host(), c.host) << c.text;
    EXPECT_EQ(uri.displayText(), c.display) << c.text;
  }
}

// Every row carries the word "secret" after the faulty character, so finding that word in the
// message would mean the message echoes the text.
TEST(UriTest, InvalidTextIsRefusedWithoutQuotingIt) {
  const std::vector<std::string> cases = {
      "http://h/a b?secret=1",
      "http://h/a\nb?secret=1",
      "http://h/p?secret=1\r\n",
      "http://h/p?secret=1\t",
      std::string("http://h/\x01?secret=1"),
      "http://h/\x7f?secret=1",
      "http://h/\xc3\xa9?secret=1",
      "http://h/%zz?secret=1",
      "http://h/%4?secret=1",
      "http://h/p?secret=%",
      "http://h/<p>?secret=1",
      "http://h/p?secret=\"1\"",
      "http://h/p?secret={1}|^`\\",
      "http://h/p?secret=1#a#b",
      "http://h/p[1]?secret=1",
      "http://h[1]/p?secret=1",
      "http://[::1/p?secret=1",
      "http://[]/p?secret=1",
      "http://[::1]x/p?secret=1",
      "http://h:8o/p?secret=1",
      "http://a@b@h/p?secret=1",
      "1http://h/p?secret=1",
      ":/p?secret=1",
      "ht tp://h/p?secret=1",
      // Text that is no URI cannot become a request at all, so no header can be smuggled in.
      "http://127.0.0.1/a b",
      "http://127.0.0.1/a\r\nX-Injected: 1",
  };
  for (const auto& text : cases) {
    try {
      Uri::parse(text);
      // Reached only when parse returns, yet every row is expected to throw.
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client
