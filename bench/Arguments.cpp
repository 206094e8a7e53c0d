/*
 * Turns the command line into a map from option name to value, taking the words strictly in pairs.
 * It rejects any name not in the known list. `text` returns a value as given, and `number` parses
 * it as a checked 64-bit integer or returns the fallback.
 */
#include "bench/Arguments.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace com::corvanta::upload::bench {

Arguments::Arguments(int argc, char** argv, const std::vector<std::string>& known) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      throw std::invalid_argument("unknown option \"" + name + "\"");
    }
    // A name as the last word, as in "--port" with nothing after it, throws here instead of
    // reading past argv. A repeated name keeps its later value, because the map entry is
    // overwritten.
    if (i + 1 == argc) throw std::invalid_argument(name + " needs a value");
    values_[name] = argv[++i];
  }
}

const std::string& Arguments::text(const std::string& name) const {
  const auto found = values_.find(name);
  if (found == values_.end()) throw std::invalid_argument(name + " is missing");
  return found->second;
}

std::int64_t Arguments::number(const std::string& name, std::int64_t fallback) const {
  if (!has(name)) return fallback;
  const std::string& value = text(name);
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Only the whole value may be digits: "12x" parses 12 but stops short of the end, so it is
  // rejected. A number beyond the 64-bit range comes back as result_out_of_range and is rejected
  // too.
  if (error != std::errc() || end != value.data() + value.size()) {
    throw std::invalid_argument(name + " needs a whole number, not \"" + value + "\"");
  }
  return number;
}

}  // namespace com::corvanta::upload::bench
