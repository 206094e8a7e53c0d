// Tidying of command-line path text, for any argument text, including bytes that are
// no valid UTF-8 and embedded NULs.
//
// Properties of the tidied text t made from the input s:
//   - t holds no "//";
//   - t ends in "/" only when t is exactly "/";
//   - t names the same elements as s, in the same order, and starts with "/" exactly
//     when s does: only the separators change;
//   - squeezing every run of "/" in s to one gives t, or t followed by the one "/"
//     that was dropped at the end;
//   - tidying t again gives t.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "upload/client/CommandLinePath.h"

namespace {

namespace command_line_path = com::corvanta::upload::client::command_line_path;
using com::corvanta::upload::fuzz::checkThat;

// The non-empty elements between the separators, in order.
std::vector<std::string_view> elements(std::string_view text) {
  std::vector<std::string_view> list;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) list.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return list;
}

// The elements as one text for the failure report, each with its length in front.
std::string describe(const std::vector<std::string_view>& list) {
  std::string text;
  for (const auto element : list) {
    text += std::to_string(element.size()) + ":" + std::string(element) + " ";
  }
  return text;
}

std::string squeezeSlashes(std::string_view text) {
  std::string squeezed;
  bool afterSlash = false;
  for (const char c : text) {
    if (c == '/' && afterSlash) continue;
    afterSlash = c == '/';
    squeezed += c;
  }
  return squeezed;
}

bool startsWithSlash(std::string_view text) { return !text.empty() && text.front() == '/'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string tidy = command_line_path::fromArgument(input).native();

  checkThat(tidy.find("//") == std::string::npos, "no run of slashes is left", input, tidy);
  checkThat(tidy == "/" || tidy.empty() || tidy.back() != '/',
            "only the root keeps a trailing slash", input, tidy);
  checkThat(elements(tidy) == elements(input), "the elements are kept in order",
            describe(elements(input)), describe(elements(tidy)));
  checkThat(startsWithSlash(tidy) == startsWithSlash(input),
            "an absolute path stays absolute, a relative one relative", input, tidy);
  const std::string squeezed = squeezeSlashes(input);
  checkThat(squeezed == tidy || squeezed == tidy + "/",
            "squeezing the slashes of the input gives the tidy text", squeezed, tidy);
  checkThat(command_line_path::fromArgument(tidy).native() == tidy,
            "tidying the tidy text changes nothing", tidy,
            command_line_path::fromArgument(tidy).native());
  return 0;
}
