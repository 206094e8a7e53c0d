#include "upload/client/FailureReport.h"

#include <filesystem>
#include <functional>
#include <future>
#include <ios>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <variant>

#include "upload/api/Coding.h"
#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/HttpClient.h"
#include "upload/client/LocalFile.h"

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
// its bases, so the first match is the most specific one.
constexpr Kind kKinds[] = {
    {is<api::InvalidProtocolBufferException>, "api::InvalidProtocolBufferException"},
    {is<api::StatusRuntimeException>, "api::StatusRuntimeException"},
    {is<HttpException>, "client::HttpException"},
    {is<UnsendableFile>, "client::UnsendableFile"},
    {is<std::filesystem::filesystem_error>, "std::filesystem::filesystem_error"},
    {is<std::ios_base::failure>, "std::ios_base::failure"},
    {is<std::future_error>, "std::future_error"},
    {is<std::system_error>, "std::system_error"},
    {is<std::range_error>, "std::range_error"},
    {is<std::overflow_error>, "std::overflow_error"},
    {is<std::underflow_error>, "std::underflow_error"},
    {is<std::runtime_error>, "std::runtime_error"},
    {is<std::invalid_argument>, "std::invalid_argument"},
    {is<std::domain_error>, "std::domain_error"},
    {is<std::length_error>, "std::length_error"},
    {is<std::out_of_range>, "std::out_of_range"},
    {is<std::logic_error>, "std::logic_error"},
    {is<std::bad_array_new_length>, "std::bad_array_new_length"},
    {is<std::bad_alloc>, "std::bad_alloc"},
    {is<std::bad_optional_access>, "std::bad_optional_access"},
    {is<std::bad_variant_access>, "std::bad_variant_access"},
    {is<std::bad_function_call>, "std::bad_function_call"},
    {is<std::bad_cast>, "std::bad_cast"},
    {is<std::bad_typeid>, "std::bad_typeid"},
    {is<std::bad_exception>, "std::bad_exception"},
};

void writeChain(std::ostream& out, const std::exception_ptr& failure, const std::string& indent,
                std::string_view label, int depth) {
  // Cause chains are short in practice; the bound only guards against a cycle.
  if (!failure || depth > 32) return;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    out << indent << label << failureKind(e) << ": " << e.what() << '\n';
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

std::string failureKind(const std::exception& e) {
  for (const Kind& kind : kKinds) {
    if (kind.matches(e)) return std::string(kind.name);
  }
  return "std::exception";
}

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
