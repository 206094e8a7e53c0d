#include "upload/client/FailureReport.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "upload/client/SuppressedFailures.h"

namespace com::corvanta::upload::client {
namespace {

// Project types are shown without the common namespace prefix, to keep lines short.
constexpr std::string_view kOwnPrefix = "com::corvanta::upload::";

void writeChain(std::ostream& out, const std::exception_ptr& failure, const std::string& indent,
                std::string_view label, int depth) {
  // Cause chains are short in practice; the bound only guards against a cycle.
  if (!failure || depth > 32) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    out << indent << label << FailureReport::kindOf(e) << ": " << e.what() << '\n';
    if (const auto* s = dynamic_cast<const SuppressedFailures*>(&e)) {
      for (const auto& other : s->suppressed()) {
        writeChain(out, other, indent + "  ", "Suppressed: ", depth + 1);
      }
    }
    try {
      std::rethrow_if_nested(e);
    } catch (...) {
      writeChain(out, std::current_exception(), indent + "  ", "Caused by: ", depth + 1);
    }
  } catch (...) {
    out << indent << label << "unknown failure\n";
  }
}

}  // namespace

std::string FailureReport::kindOf(const std::exception& e) {
  const char* mangled = typeid(e).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Nested exceptions show up as an internal wrapper type; the name of what was thrown is
  // what a reader wants.
  constexpr std::string_view kNested = "std::_Nested_exception<";
  if (name.starts_with(kNested) && name.ends_with(">")) {
    name = name.substr(kNested.size(), name.size() - kNested.size() - 1);
  }
  if (name.starts_with(kOwnPrefix)) name.erase(0, kOwnPrefix.size());
  return name;
}

std::string FailureReport::toString(const std::exception_ptr& failure) {
  std::ostringstream out;
  writeChain(out, failure, "", "Error: ", 0);
  return out.str();
}

void FailureReport::write(std::ostream& out, const std::exception_ptr& failure) {
  try {
    out << toString(failure) << std::flush;
  } catch (...) {
    // Nothing sensible is left to do when standard error itself fails.
  }
}

}  // namespace com::corvanta::upload::client
