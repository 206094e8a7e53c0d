// bench-measure: runs a command and reports what it cost: wall time, CPU time (user and
// system, its waited-for children included) and peak resident set size. Being small
// itself matters: a process's peak RSS survives exec, so a command started straight
// from a large parent (such as the Python driver) would report the parent's size.
//
//   bench-measure --report FILE [--trust BUNDLE] -- COMMAND [ARGS...]
//
// Writes "wall=<s> cpu=<s> rss=<bytes> status=<exit status>" to FILE and exits with the
// command's status. With --trust the command runs in a private mount namespace in
// which BUNDLE stands in for the system's trust bundle, so that https clients that
// trust the platform store trust a throwaway CA, while nothing changes for the rest of
// the machine.

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void trustOnlyHere(const std::string& bundle) {
  if (::unshare(CLONE_NEWNS) != 0) fail("unshare(CLONE_NEWNS)");
  // Private first, so that the bind mount never reaches the machine's own namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    fail("making / private");
  }
  if (::mount(bundle.c_str(), kSystemBundle, nullptr, MS_BIND, nullptr) != 0) {
    fail("bind-mounting the trust bundle");
  }
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string report;
    std::string trust;
    int at = 1;
    for (; at + 1 < argc && std::string_view(argv[at]) != "--"; at += 2) {
      const std::string_view option = argv[at];
      if (option == "--report") {
        report = argv[at + 1];
      } else if (option == "--trust") {
        trust = argv[at + 1];
      } else {
        throw std::invalid_argument("unknown option " + std::string(option));
      }
    }
    if (report.empty() || at >= argc || std::string_view(argv[at]) != "--" || at + 1 == argc) {
      throw std::invalid_argument("usage: bench-measure --report FILE [--trust BUNDLE] -- COMMAND");
    }
    if (!trust.empty()) trustOnlyHere(trust);

    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) fail("fork");
    if (child == 0) {
      ::execvp(argv[at + 1], argv + at + 1);
      std::cerr << "bench-measure: cannot run " << argv[at + 1] << ": " << std::strerror(errno)
                << std::endl;
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
      if (errno != EINTR) fail("wait4");
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ofstream(report) << "wall=" << wall.count()
                          << " cpu=" << seconds(usage.ru_utime) + seconds(usage.ru_stime)
                          << " rss=" << usage.ru_maxrss * 1024L << " status=" << exitStatus << "\n";
    return exitStatus;
  } catch (const std::exception& error) {
    std::cerr << "bench-measure: " << error.what() << std::endl;
    return 125;
  }
}
