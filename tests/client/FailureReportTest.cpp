/*
 * Tests failureReport and writeFailureReport, which both turn an exception_ptr into the same text.
 * The first line is "Error:" with the failure's kind and message. After it come the suppressed
 * failures and then the nested causes, each indented two more spaces per level. Cases cover chains
 * built with std::throw_with_nested, HttpException's list of suppressed failures, the naming of
 * the most specific known kind, escaping of text that a server sent, and a null pointer.
 */
#include "upload/client/FailureReport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/HttpClient.h"
#include "upload/client/LocalFile.h"

namespace com::corvanta::upload::client {
namespace {

// The failure that `thrower` throws, as an exception_ptr.
std::exception_ptr caught(const std::function<void()>& thrower) {
  // Returns null when thrower returns without throwing.
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Derives from std::exception alone, so the report falls back to the name "std::exception".
struct OwnFailure : std::exception {
  const char* what() const noexcept override { return "not one of the known kinds"; }
};

TEST(FailureReportTest, ReportsKindMessageSuppressedFailuresAndCauses) {
  struct Case {
    std::string name;
    std::function<void()> thrower;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"plain", [] { throw std::runtime_error("boom"); }, "Error: std::runtime_error: boom\n"},
      {"a chain of causes, each nested one level deeper",
       [] {
         try {
           try {
             throw std::invalid_argument("limit must be non-negative");
           } catch (...) {
             std::throw_with_nested(std::logic_error("middle"));
           }
         } catch (...) {
           std::throw_with_nested(std::runtime_error("Failed to upload dir/a.bin"));
         }
       },
       "Error: std::runtime_error: Failed to upload dir/a.bin\n"
       "  Caused by: std::logic_error: middle\n"
       "    Caused by: std::invalid_argument: limit must be non-negative\n"},
      {"suppressed failures come before the causes, in the order added, with their own causes",
       [] {
         // Suppressed failures are printed at the failure's own level and before its cause; each
         // one's own causes go one level deeper.
         HttpException failure("Failed to send the request body of PUT http://h/p");
         failure.addSuppressed(caught([] { throw std::runtime_error("close failed"); }));
         failure.addSuppressed(caught([] {
           try {
             throw std::out_of_range("inner");
           } catch (...) {
             std::throw_with_nested(std::length_error("second"));
           }
         }));
         try {
           // The system_error's what() already carries the text for its error code, and the report
           // prints it unchanged.
           throw std::system_error(EIO, std::generic_category(), "read failed");
         } catch (...) {
           std::throw_with_nested(failure);
         }
       },
       "Error: client::HttpException: Failed to send the request body of PUT http://h/p\n"
       "  Suppressed: std::runtime_error: close failed\n"
       "  Suppressed: std::length_error: second\n"
       "    Caused by: std::out_of_range: inner\n"
       "  Caused by: std::system_error: read failed: Input/output error\n"},
      {"a type of no known kind", [] { throw OwnFailure(); },
       "Error: std::exception: not one of the known kinds\n"},
      {"not an exception", [] { throw 42; }, "Error: unknown failure\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::exception_ptr failure = caught(c.thrower);
    EXPECT_EQ(failureReport(failure), c.report);
    std::ostringstream out;
    writeFailureReport(out, failure);
    EXPECT_EQ(out.str(), c.report);
  }
}

// The kind of `e` thrown as is, and thrown with a cause nested.
struct KindCase {
  std::string kind;
  std::function<void()> plain;
  std::function<void()> nested;
};

template <class E>
KindCase kindCase(std::string kind, E e) {
  return {std::move(kind), [e] { throw e; },
          [e] {
            try {
              throw std::runtime_error("cause");
            } catch (...) {
              std::throw_with_nested(e);
            }
          }};
}

// filesystem_error is also a system_error, and the report must name the narrower kind. Being
// wrapped by throw_with_nested must not hide the kind either.
TEST(FailureReportTest, NamesTheMostSpecificKindAlsoWhenNested) {
  const std::error_code eio(EIO, std::generic_category());
  const std::vector<KindCase> cases = {
      kindCase("std::filesystem::filesystem_error",
               std::filesystem::filesystem_error("cannot open", eio)),
      kindCase("std::system_error", std::system_error(eio, "cannot read")),
      kindCase("client::HttpException", HttpException("x")),
      kindCase("std::invalid_argument", std::invalid_argument("x")),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    for (const auto& thrower : {c.plain, c.nested}) {
      const std::string report = failureReport(caught(thrower));
      EXPECT_TRUE(report.starts_with("Error: " + c.kind + ": ")) << report;
    }
    EXPECT_TRUE(
        failureReport(caught(c.nested)).ends_with("\n  Caused by: std::runtime_error: cause\n"));
  }
}

// What a server or the service sent is shown escaped, so that it cannot move the cursor
// or hide text on a terminal; a local path is shown as the user gave it.
TEST(FailureReportTest, EscapesWhatServersSentAndNothingElse) {
  // Holds a carriage return, a terminal escape, non-ASCII bytes, a tab and a newline; each is
  // printed as a backslash escape, while printable ASCII stays as it is.
  const std::string hostile = "x\r\x1b[8m\xc3\xa9\t\n~";
  const std::string escaped = "x\\r\\x1b[8m\\xc3\\xa9\\t\\n~";
  struct Case {
    std::exception_ptr failure;
    std::string report;
  };
  const std::vector<Case> cases = {
      {std::make_exception_ptr(api::StatusRuntimeException(grpc::StatusCode::INTERNAL, hostile)),
       "Error: api::StatusRuntimeException: INTERNAL: " + escaped + "\n"},
      {std::make_exception_ptr(HttpException(hostile)),
       "Error: client::HttpException: " + escaped + "\n"},
      {std::make_exception_ptr(UnsendableFile("caf\xc3\xa9\t.bin was removed")),
       "Error: client::UnsendableFile: caf\xc3\xa9\t.bin was removed\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(failureReport(c.failure), c.report);
}

// A null failure writes nothing, not even the "Error:" prefix.
TEST(FailureReportTest, NullWritesNothing) {
  std::ostringstream out;
  writeFailureReport(out, nullptr);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace com::corvanta::upload::client
