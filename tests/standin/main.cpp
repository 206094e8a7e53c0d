// upload-standin: runs the stand-in upload service until SIGTERM or SIGINT.

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/standin/StandInService.h"
#include "tests/standin/UploadTable.h"
#include "tests/support/FileContents.h"

namespace {

using com::corvanta::upload::standin::ServiceError;
using com::corvanta::upload::standin::StandInService;
using com::corvanta::upload::test::readFile;

// Printed alone for --help or -h, and after the message of every UsageError.
constexpr const char* kUsage =
    "usage: upload-standin --cert FILE --key FILE --out DIR [--grpc-port N] [--http-port N]\n"
    "                      [--part-size BYTES] [--staging DIR]\n"
    "  --cert FILE        PEM certificate chain of the gRPC server\n"
    "  --key FILE         PEM private key of that certificate\n"
    "  --out DIR          folder that finished uploads are moved into\n"
    "  --grpc-port N      gRPC port on localhost, 0 (the default) for any free one\n"
    "  --http-port N      HTTP port for the parts on 127.0.0.1, 0 (the default) for any\n"
    "  --part-size BYTES  size of every part but the last, 1048576 by default\n"
    "  --staging DIR      folder where parts are assembled, --out by default\n"
    "Prints \"ready grpc=<port> http=<port>\" once serving; stops on SIGTERM or SIGINT.\n";

// A command-line mistake: reported with the usage text.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Accepts only text that std::from_chars reads in full as a base-10 integer within [min, max].
// "8080x" fails because end stops short of the text's end, "70000" fails the range of a port, and
// a leading '+' or space does not parse at all; int64 overflow is also an error.
std::int64_t parseNumber(const std::string& option, const std::string& text, std::int64_t min,
                         std::int64_t max) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw UsageError(option + " needs a number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ", not \"" + text + "\"");
  }
  return value;
}

// The PEM text of the file at path. An empty file is refused here, under its name, as
// one that cannot be read is, rather than later by the TLS layer in vaguer words.
std::string readPem(const std::string& path) {
  std::string text = readFile(path);
  if (text.empty()) throw std::runtime_error("cannot read " + path);
  return text;
}

// Pairs every option with the argument after it; a repeated option keeps its last value, and a
// value is taken verbatim even when it starts with "--". The three required options are checked
// before any file is read, so a missing --key is reported as a usage mistake. Options left out
// keep the values Settings starts with.
StandInService::Settings parseArguments(int argc, char** argv) {
  std::map<std::string, std::string> values;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    static const std::string_view kKnown[] = {
        "--cert", "--key", "--out", "--grpc-port", "--http-port", "--part-size", "--staging"};
    if (std::find(std::begin(kKnown), std::end(kKnown), option) == std::end(kKnown)) {
      throw UsageError("unknown option \"" + option + "\"");
    }
    // An option that is the last argument, such as a trailing "--out", has no value to take.
    if (i + 1 == argc) throw UsageError(option + " needs a value");
    values[option] = argv[++i];
  }
  for (const char* required : {"--cert", "--key", "--out"}) {
    if (!values.contains(required)) throw UsageError(std::string(required) + " is missing");
  }
  StandInService::Settings settings;
  settings.certificateChain = readPem(values["--cert"]);
  settings.privateKey = readPem(values["--key"]);
  settings.outputDir = values["--out"];
  if (values.contains("--staging")) settings.stagingDir = values["--staging"];
  if (values.contains("--grpc-port")) {
    settings.grpcPort =
        static_cast<int>(parseNumber("--grpc-port", values["--grpc-port"], 0, 65535));
  }
  if (values.contains("--http-port")) {
    settings.httpPort =
        static_cast<int>(parseNumber("--http-port", values["--http-port"], 0, 65535));
  }
  if (values.contains("--part-size")) {
    // The lower bound of 1 refuses a part size of 0 and any negative size.
    settings.partSize = parseNumber("--part-size", values["--part-size"], 1,
                                    std::numeric_limits<std::int64_t>::max());
  }
  settings.log = &std::cerr;
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  // Help is honoured only as the sole argument; among other options, "--help" is an unknown option
  // and ends with exit code 2.
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  // The stop signals are taken by sigwait below, not by a handler; they are blocked
  // before any thread starts, so that every server thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // A client that hangs up mid-answer must not end the process.
  signal(SIGPIPE, SIG_IGN);

  try {
    // A failure in parsing, in reading the PEM files or in starting the service lands in one of
    // the catches below.
    StandInService service(parseArguments(argc, argv));
    // std::endl flushes, so a parent reading stdout through a pipe sees the ready line and both
    // ports as soon as serving begins.
    std::cout << "ready grpc=" << service.grpcPort() << " http=" << service.httpPort() << std::endl;
    int received = 0;
    // Blocks the main thread until SIGTERM or SIGINT is pending; received is set to the number of
    // the signal taken.
    sigwait(&stopSignals, &received);
    std::cerr << "stopping on signal " << received << std::endl;
    service.shutdown();
    return 0;
  } catch (const UsageError& error) {
    std::cerr << "upload-standin: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    std::cerr << "upload-standin: " << ServiceError::describe(error) << std::endl;
    return 1;
  }
}
