#include "upload/client/FailureReport.h"

#include <filesystem>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "upload/api/Coding.h"
#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/HttpClient.h"
#include "upload/client/LocalFile.h"
#include "upload/client/utils/Printable.h"

namespace com::corvanta::upload::client {
namespace {

template <class T>
bool is(const std::exception& e) {
  return dynamic_cast<const T*>(&e) != nullptr;
}

struct Kind {
  bool (*matches)(const std::exception&);
  std::string_view name;
};

// A failure thrown with std::throw_with_nested has a dynamic type that the standard
// library makes up (derived from what was thrown and from std::nested_exception), so
// typeid cannot name what was thrown, and the names it gives differ between libraries.
// The kind is found by testing the types the uploader meets instead, every type before
// its bases, so the first match is the most specific one: the protocol's and its own
// failures, what the file system, strings and containers, and allocation throw, and the
// standard bases that its own checks throw.
constexpr Kind kKinds[] = {
    {is<api::InvalidProtocolBufferException>, "api::InvalidProtocolBufferException"},
    {is<api::StatusRuntimeException>, "api::StatusRuntimeException"},
    {is<HttpException>, "client::HttpException"},
    {is<UnsendableFile>, "client::UnsendableFile"},
    {is<std::filesystem::filesystem_error>, "std::filesystem::filesystem_error"},
    {is<std::system_error>, "std::system_error"},
    {is<std::runtime_error>, "std::runtime_error"},
    {is<std::invalid_argument>, "std::invalid_argument"},
    {is<std::length_error>, "std::length_error"},
    {is<std::out_of_range>, "std::out_of_range"},
    {is<std::logic_error>, "std::logic_error"},
    {is<std::bad_alloc>, "std::bad_alloc"},
};

// The kind of `e` as the report names it.
std::string failureKind(const std::exception& e) {
  for (const Kind& kind : kKinds) {
    if (kind.matches(e)) return std::string(kind.name);
  }
  return "std::exception";
}

void writeChain(std::ostream& out, const std::exception_ptr& failure, const std::string& indent,
                std::string_view label, int depth) {
  // Cause chains are short in practice; the bound only guards against a cycle.
  if (!failure || depth > 32) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    // What a server or the service said reaches the terminal escaped; local paths in
    // the other failures are shown as the user gave them.
    const bool fromTheNetwork = is<HttpException>(e) || is<api::StatusRuntimeException>(e);
    out << indent << label << failureKind(e) << ": "
        << (fromTheNetwork ? utils::printable(e.what()) : std::string(e.what())) << '\n';
    if (const auto* http = dynamic_cast<const HttpException*>(&e)) {
      for (const auto& other : http->suppressed()) {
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

std::string failureReport(const std::exception_ptr& failure) {
  std::ostringstream out;
  writeChain(out, failure, "", "Error: ", 0);
  return out.str();
}

void writeFailureReport(std::ostream& out, const std::exception_ptr& failure) {
  try {
    out << failureReport(failure) << std::flush;
  } catch (...) {
    // Nothing sensible is left to do when standard error itself fails.
  }
}

}  // namespace com::corvanta::upload::client
