#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace com::corvanta::upload::test {

// Runs a program as a child process, without a shell, and collects what it wrote.
//
// Standard input is /dev/null unless the caller hands over a descriptor of its own;
// standard output and standard error come back through
// two pipes that are drained together, so a child that fills one of them never blocks.
// The safety limit only guards a test run against a hung child: when it passes, the
// child is killed and the result says so; it is never meant to measure anything.
// run() keeps no state between calls and may be called from several threads at once.
namespace subprocess {

struct Options {
  std::filesystem::path executable;
  // The arguments after the program name.
  std::vector<std::string> arguments;
  // The child's working directory; empty keeps the caller's.
  std::filesystem::path workingDirectory;
  // "NAME=value" entries added to (or replacing those of) the caller's environment.
  std::vector<std::string> environment;
  std::chrono::milliseconds safetyLimit{60'000};
  // A descriptor that the child gets as its standard input, such as one end of a
  // pipe; -1: /dev/null. The caller keeps it and closes it.
  int standardInput = -1;
};

struct Result {
  // The exit status (0 to 255) when the child exited; nothing when a signal ended it.
  std::optional<int> exitStatus;
  // The signal that ended the child, or 0.
  int signal = 0;
  // True when the child was killed because it outlived the safety limit.
  bool killedAtLimit = false;
  std::string out;
  std::string err;

  // One line for test failure messages: how the child ended, its output and errors.
  std::string describe() const;
};

// Starts the child, waits for it to end and returns what it wrote and how it ended.
// Throws std::system_error when the child cannot be started (no such executable,
// no such working directory) or its pipes cannot be read.
Result run(const Options& options);

}  // namespace subprocess

}  // namespace com::corvanta::upload::test
