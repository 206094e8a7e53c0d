/*
 * The shared failure path of the fuzz targets: checkThat returns at once when its property holds,
 * and otherwise prints the property, then the expected and actual texts escaped by writeEscaped,
 * and aborts.
 */
#include "fuzz/FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace com::corvanta::upload::fuzz {

namespace {

// Binary input shows up in the texts, so everything unprintable is escaped.
void writeEscaped(const char* label, std::string_view text) {
  std::fprintf(stderr, "  %s (%zu bytes): \"", label, text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Quote and backslash are escaped as well, so the quoted text stays unambiguous; a NUL byte
    // prints as \x00.
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      std::fputc(c, stderr);
    } else {
      std::fprintf(stderr, "\\x%02X", byte);
    }
  }
  std::fputs("\"\n", stderr);
}

}  // namespace

void checkThat(bool ok, std::string_view what, std::string_view expected, std::string_view actual) {
  if (ok) return;
  std::fprintf(stderr, "Property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  writeEscaped("expected", expected);
  writeEscaped("actual", actual);
  std::fflush(stderr);
  std::abort();
}

}  // namespace com::corvanta::upload::fuzz
