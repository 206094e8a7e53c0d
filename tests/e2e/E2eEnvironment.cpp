#include "tests/e2e/E2eEnvironment.h"

#include <string_view>

#include "tests/support/FileContents.h"

namespace com::corvanta::upload::test {
namespace {

// An expected line ending in this text matches any progress line whose size equals what comes
// before the wildcard, or any size when that part is "*".
constexpr std::string_view kProgressWildcard = " @ *";

// The lines of a console text: cut at "\n", the text after the last one kept as a line
// of its own when it is not empty.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // For example, "a\nb" and "a\nb\n" both give two lines, so outputMatches compares the final line
  // end separately.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// "\t\t<size> @ <rate>/s", where neither the size nor the rate has a space in it.
bool isProgressLine(const std::string& line, std::string_view size) {
  if (!line.starts_with("\t\t") || !line.ends_with("/s")) return false;
  const std::size_t at = line.find(" @ ", 2);
  // at == 2 means an empty size, and a length of at + 5 leaves only "/s" as the rate. For "\t\t4kb
  // @ 2kb/s", at is 5, the size is "4kb" and the rate is "2kb/s".
  if (at == std::string::npos || at == 2 || line.size() == at + 5) return false;
  const std::string_view actualSize = std::string_view(line).substr(2, at - 2);
  const std::string_view rate = std::string_view(line).substr(at + 3);
  return (size == "*" || size == actualSize) && actualSize.find(' ') == std::string::npos &&
         rate.find(' ') == std::string_view::npos;
}

bool lineMatches(const std::string& actual, const std::string& expected) {
  if (expected.starts_with("\t\t") && expected.ends_with(kProgressWildcard)) {
    // For "\t\t4kb @ *" the size passed is the text between the two tabs and the wildcard, "4kb".
    return isProgressLine(actual, std::string_view(expected).substr(
                                      2, expected.size() - 2 - kProgressWildcard.size()));
  }
  return actual == expected;
}

// A line of a failure report after its first: a cause or a suppressed failure, indented
// by two spaces per level of nesting.
bool isReportDetail(std::string_view line) {
  const std::size_t indent = line.find_first_not_of(' ');
  // The indent must be positive and even: two or four spaces pass, while none or three do not.
  if (indent == std::string_view::npos || indent == 0 || indent % 2 != 0) return false;
  const std::string_view text = line.substr(indent);
  return text.starts_with("Caused by: ") || text.starts_with("Suppressed: ");
}

// The text with tabs and line ends visible, for failure messages.
std::string visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      // A line end shows as \n and still breaks the line, so long texts stay readable.
      out += "\\n\n";
    } else {
      out += c;
    }
  }
  return out;
}

subprocess::Result runBuild(const std::filesystem::path& executable,
                            const std::filesystem::path& workingDirectory,
                            const std::vector<std::string>& arguments,
                            std::chrono::seconds safetyLimit, int standardInput) {
  subprocess::Options options;
  options.executable = executable;
  options.arguments = arguments;
  options.workingDirectory = workingDirectory;
  // Every child run gets gRPC debug verbosity and the api, channel and http traces.
  options.environment = {"GRPC_VERBOSITY=DEBUG", "GRPC_TRACE=api,channel,http"};
  options.safetyLimit = safetyLimit;
  options.standardInput = standardInput;
  return subprocess::run(options);
}

}  // namespace

int e2e::servicePort() { return UPLOADER_E2E_PORT; }

std::string e2e::serverCertificate() {
  return readFile(std::filesystem::path(UPLOADER_E2E_PKI_DIR) / "server.crt");
}

std::string e2e::serverKey() {
  return readFile(std::filesystem::path(UPLOADER_E2E_PKI_DIR) / "server.key");
}

standin::StandInService::Settings e2e::standInSettings(const std::filesystem::path& outputDir,
                                                       std::int64_t partSize) {
  standin::StandInService::Settings settings;
  settings.certificateChain = serverCertificate();
  settings.privateKey = serverKey();
  settings.grpcPort = servicePort();
  settings.partSize = partSize;
  settings.outputDir = outputDir;
  return settings;
}

subprocess::Result e2e::runUploader(const std::filesystem::path& workingDirectory,
                                    const std::vector<std::string>& arguments,
                                    std::chrono::seconds safetyLimit, int standardInput) {
  return runBuild(UPLOADER_E2E_EXECUTABLE, workingDirectory, arguments, safetyLimit, standardInput);
}

subprocess::Result e2e::runUploaderBuild(const std::filesystem::path& executable,
                                         const std::filesystem::path& workingDirectory,
                                         const std::vector<std::string>& arguments) {
  // Runs of another build use the default safety limit and pass -1 as the standard input.
  return runBuild(executable, workingDirectory, arguments, kSafetyLimit, -1);
}

::testing::AssertionResult e2e::outputMatches(const std::string& actual,
                                              const std::string& expected) {
  const auto actualLines = linesOf(actual);
  const auto expectedLines = linesOf(expected);
  bool same = actualLines.size() == expectedLines.size() &&
              actual.ends_with('\n') == expected.ends_with('\n');
  std::size_t differs = 0;
  // The increment runs after each comparison, so differs ends as the 1-based number of the first
  // unmatched line. It stays 0 when the line counts or the final line ends already differ.
  for (; same && differs < actualLines.size(); ++differs) {
    same = lineMatches(actualLines[differs], expectedLines[differs]);
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "standard output differs at line " << differs << "\n--- expected ---\n"
         << visible(expected) << "\n--- actual ---\n"
         << visible(actual);
}

::testing::AssertionResult e2e::errorsMatch(const std::string& err,
                                            const std::vector<std::string>& facts) {
  // When no facts are expected, standard error must be empty.
  if (facts.empty()) {
    if (err.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error is not empty";
  }
  for (const auto& fact : facts) {
    if (err.find(fact) == std::string::npos) {
      return ::testing::AssertionFailure() << "missing on standard error: " << fact;
    }
  }
  // A report starts with "Error: " and its text ends with a line end.
  if (!err.starts_with("Error: ") || !err.ends_with('\n')) {
    return ::testing::AssertionFailure() << "standard error is not a failure report";
  }
  const std::vector<std::string> lines = linesOf(err);
  // The first line is already known to start a report, so each later one must start another report
  // or be a detail.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // A run with several failed files writes one report for each.
    if (!lines[i].starts_with("Error: ") && !isReportDetail(lines[i])) {
      return ::testing::AssertionFailure() << "not a line of a failure report: " << lines[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  // a is taken by value, so the result is a copy of the left list with the right one appended.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace com::corvanta::upload::test
