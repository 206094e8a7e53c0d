#pragma once

#include <string>
#include <string_view>

namespace com::corvanta::upload::client::utils {

// Returns `bytes` as valid UTF-8: every well-formed sequence is kept as it is, and every
// maximal subpart of an ill-formed one (the longest start of a sequence that could still
// have been completed, or else a single byte) becomes one U+FFFD. This is the
// "substitution of maximal subparts" of the Unicode Standard (chapter 3, U+FFFD
// substitution), which web browsers' decoders follow as well: "caf\xE9.txt" gives
// "caf\u{FFFD}.txt", the cut-short "\xE2\x82" one U+FFFD, "\xFF\xFE" two. Never fails.
// Repairs what is sent; api::readString refuses instead, as received proto3 text must be valid.
std::string toValidUtf8(std::string_view bytes);

}  // namespace com::corvanta::upload::client::utils
