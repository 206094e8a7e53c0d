#include "tests/support/Subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <map>
#include <sstream>
#include <system_error>

#include "upload/client/FileDescriptor.h"

extern char** environ;

namespace com::corvanta::upload::test {
namespace {

[[noreturn]] void fail(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// Both ends close on exec: the child only keeps the copies that dup2 puts on 1 and 2,
// so the parent sees the end of data as soon as the child (and nothing else) is done.
struct Pipe {
  client::FileDescriptor read;
  client::FileDescriptor write;

  Pipe() : Pipe(opened()) {}

 private:
  explicit Pipe(std::array<int, 2> fds) : read(fds[0]), write(fds[1]) {}
  static std::array<int, 2> opened() {
    std::array<int, 2> fds{};
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) fail(errno, "pipe2");
    return fds;
  }
};

// posix_spawn's file actions and attributes, destroyed with the object.
struct SpawnSetup {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};

  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::vector<std::string> environmentWith(const std::vector<std::string>& additions) {
  std::map<std::string, std::string> byName;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    byName[text.substr(0, text.find('='))] = text;
  }
  for (const auto& text : additions) byName[text.substr(0, text.find('='))] = text;
  std::vector<std::string> entries;
  for (auto& [name, text] : byName) entries.push_back(std::move(text));
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& text : texts) out.push_back(text.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string subprocess::Result::describe() const {
  std::ostringstream text;
  if (killedAtLimit) {
    text << "killed at the safety limit";
  } else if (exitStatus) {
    text << "exit status " << *exitStatus;
  } else {
    text << "ended by signal " << signal;
  }
  text << "\n--- standard output ---\n" << out << "\n--- standard error ---\n" << err;
  return text.str();
}

subprocess::Result subprocess::run(const Options& options) {
  Pipe out;
  Pipe err;
  SpawnSetup setup;
  if (options.standardInput >= 0) {
    posix_spawn_file_actions_adddup2(&setup.actions, options.standardInput, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), STDERR_FILENO);
  if (!options.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&setup.actions, options.workingDirectory.c_str());
  }
  // The child gets default signal handling whatever the test process has set up.
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&setup.attributes, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attributes, &none);
  posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv{options.executable.string()};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> envp = environmentWith(options.environment);
  auto argvPointers = pointers(argv);
  auto envpPointers = pointers(envp);

  pid_t pid = 0;
  if (const int error = posix_spawn(&pid, options.executable.c_str(), &setup.actions,
                                    &setup.attributes, argvPointers.data(), envpPointers.data());
      error != 0) {
    fail(error, "cannot start " + options.executable.string());
  }
  out.write.reset();
  err.write.reset();

  Result result;
  const auto limit = std::chrono::steady_clock::now() + options.safetyLimit;
  std::array<pollfd, 2> watched{pollfd{out.read.get(), POLLIN, 0},
                                pollfd{err.read.get(), POLLIN, 0}};
  std::array<std::string*, 2> sinks{&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        limit - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      result.killedAtLimit = true;
      break;
    }
    const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      fail(error, "poll");
    }
    for (std::size_t i = 0; i < watched.size(); ++i) {
      if (watched[i].fd < 0 || watched[i].revents == 0) continue;
      std::array<char, 65536> buffer{};
      const ssize_t n = ::read(watched[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of data (or a broken pipe): stop watching this one; poll skips negative fds.
        watched[i].fd = -1;
        --open;
      }
    }
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) fail(errno, "waitpid");
  }
  if (WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace com::corvanta::upload::test
