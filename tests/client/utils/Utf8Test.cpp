#include "upload/client/utils/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace com::corvanta::upload::client::utils {
namespace {

const std::string kFffd = "\xEF\xBF\xBD";

std::string times(int n, const std::string& text) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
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
      {"caf\xE9.txt", "caf" + kFffd + ".txt"},
      {"\xFF\xFE.bin", kFffd + kFffd + ".bin"},
      {"x\xE2\x82", "x" + kFffd},
      {"\xE2\x82.bin", kFffd + ".bin"},
      // The examples of the Unicode Standard, chapter 3, tables 3-8 to 3-12.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + times(3, kFffd) + "b" + kFffd + "c" + times(2, kFffd) + "d"},
      // Overlong forms, surrogates and code points past U+10FFFF: one per byte.
      {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", times(8, kFffd) + "A"},
      {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41", times(8, kFffd) + "A"},
      {"\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", times(5, kFffd) + "A" + times(2, kFffd) + "B"},
      // Truncated sequences: one each.
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", times(4, kFffd) + "A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(toValidUtf8(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client::utils
