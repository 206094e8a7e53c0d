#include "upload/client/utils/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace com::corvanta::upload::client::utils {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

// `pattern` with every "?" written as U+FFFD. Appended piece by piece: "x" + std::string
// makes GCC 12 at -O3 warn, wrongly, of an overlapping copy inside std::string.
std::string withReplacements(std::string_view pattern) {
  std::string out;
  for (const char c : pattern) {
    if (c == '?') {
      out += kFffd;
    } else {
      out += c;
    }
  }
  return out;
}

TEST(Utf8Test, EachMaximalSubpartOfAnIllFormedSequenceBecomesOneReplacement) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"a.bin", "a.bin"},
      // Well-formed text of one to four bytes a character goes through as it is.
      {"\xC3\xA9\xF0\x9F\x98\x80.bin", "\xC3\xA9\xF0\x9F\x98\x80.bin"},
      {"\xE2\x82\xAC\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xE2\x82\xAC\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      {"caf\xE9.txt", withReplacements("caf?.txt")},
      {"\xFF\xFE.bin", withReplacements("??.bin")},
      {"x\xE2\x82", withReplacements("x?")},
      {"\xE2\x82.bin", withReplacements("?.bin")},
      // The examples of the Unicode Standard, chapter 3, tables 3-8 to 3-12.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", withReplacements("a???b?c??d")},
      // Overlong forms, surrogates and code points past U+10FFFF: one per byte.
      {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", withReplacements("????????A")},
      {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", withReplacements("????????A")},
      {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", withReplacements("?????A??B")},
      // Truncated sequences: one each.
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", withReplacements("????A")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toValidUtf8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client::utils
