#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace com::corvanta::upload::bench {

// The "--name value" options of a bench tool's command line.
//
// Immutable after construction; safe to read from several threads.
class Arguments {
 public:
  // Parses argv[1..argc) as pairs. Throws std::invalid_argument for a word that is not
  // one of `known` or an option without its value.
  Arguments(int argc, char** argv, const std::vector<std::string>& known);

  // Returns whether `name` was given.
  bool has(const std::string& name) const { return values_.contains(name); }

  // Returns the value of `name`. Throws std::invalid_argument when it was not given.
  const std::string& text(const std::string& name) const;

  // Returns the value of `name` as an integer, or `fallback` when it was not given.
  // Throws std::invalid_argument when it is not a whole number.
  std::int64_t number(const std::string& name, std::int64_t fallback) const;

 private:
  std::map<std::string, std::string> values_;
};

}  // namespace com::corvanta::upload::bench
