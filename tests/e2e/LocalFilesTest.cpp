// The real uploader on local files that are not what an upload needs: paths that name
// no regular file, files replaced or changed while their parts are sent, names that are
// not UTF-8, and an empty part that the HTTP library would send a second time. One row
// of the table per case. Every run names the file of the row and then "after.bin", so
// a row also shows whether the failure abandons the file (the run goes on) or ends the
// run (the second file is never started). Where the file failed, no success text may
// appear, and what reached the part server is only ever the file's bytes as written.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/e2e/E2eEnvironment.h"
#include "tests/e2e/ScriptedUploadService.h"
#include "tests/support/FileContents.h"
#include "tests/support/RawHttpServer.h"
#include "tests/support/TempDir.h"
#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::test {
namespace {

using client::FileDescriptor;
using UploadResponse = ScriptedUploadService::UploadResponse;
namespace fs = std::filesystem;

const std::string kOk = RawHttpServer::reply("HTTP/1.1 200 OK");
const std::string kFffd = "\xEF\xBF\xBD";

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Bytes that differ from one offset to the next, and with another `salt` from the
// same offset of another file.
std::string pattern(std::size_t size, std::size_t salt = 0) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>((i * 31 + i / 251 + salt * 97) % 256);
  }
  return bytes;
}

// Counts the opens of one file system entry (of a directory: also of what is in it),
// whoever makes them, from the moment the watch is set. The kernel reports an open only
// once it has succeeded, so a writer still waiting to open a FIFO adds none.
class OpenWatch {
 public:
  explicit OpenWatch(const fs::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (!fd_) fail("inotify_init1");
    if (::inotify_add_watch(fd_.get(), path.c_str(), IN_OPEN) < 0) {
      fail("inotify_add_watch " + path.string());
    }
  }

  // The opens reported since the last call.
  int opens() {
    int count = 0;
    alignas(inotify_event) std::array<char, 4096> buffer{};
    for (ssize_t got; (got = ::read(fd_.get(), buffer.data(), buffer.size())) > 0;) {
      for (ssize_t at = 0; at < got;) {
        inotify_event event{};
        std::memcpy(&event, buffer.data() + at, sizeof event);
        if (event.mask & IN_OPEN) ++count;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return count;
  }

 private:
  FileDescriptor fd_;
};

// A producer waiting in open() for a reader of its FIFO, as `cmd > fifo` does.
class WaitingWriter {
 public:
  explicit WaitingWriter(fs::path fifo)
      : fifo_(std::move(fifo)), thread_([this] {
          const FileDescriptor writer(::open(fifo_.c_str(), O_WRONLY | O_CLOEXEC));
        }) {}
  // Lets the open return by opening the FIFO for reading, and waits for the writer.
  ~WaitingWriter() {
    const FileDescriptor reader(::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    thread_.join();
  }
  WaitingWriter(const WaitingWriter&) = delete;
  WaitingWriter& operator=(const WaitingWriter&) = delete;

 private:
  const fs::path fifo_;
  std::thread thread_;
};

// What a row's set-up and actions work on.
struct Scene {
  // The working directory of the run.
  fs::path work;
  // The entry whose opens are counted; none: not counted.
  std::unique_ptr<OpenWatch> watch{};
  std::unique_ptr<WaitingWriter> writer{};
};

// Where the standard input of the uploader comes from.
enum class Input { kDevNull, kPipe };

struct Range {
  std::int64_t start;
  std::int64_t length;
};

struct Row {
  std::string name{};
  // The path of the row's file, as given on the command line.
  std::string path = "data.bin";
  // Makes what `path` names. Unset: a regular file of `fileSize` pattern bytes,
  // last modified a day ago, so that any rewrite changes its modification time.
  std::function<void(Scene&)> prepare{};
  std::int64_t fileSize = 3000;
  // The parts the service lists: ranges of 1000 bytes, unless given here.
  std::vector<Range> parts{};
  // Run by the part server once it has read part `actOn` (1-based), before it answers.
  int actOn = 0;
  std::function<void(Scene&)> act{};
  Input input = Input::kDevNull;
  // Replaces the part server that answers every request with 200.
  RawHttpServer::Handler partServer{};

  std::string out{};
  int status = 0;
  // Texts that the failure report on standard error must hold; none: no report.
  std::vector<std::string> errFacts{};
  // What the service received, as ScriptedUploadService::calls() shows it.
  std::vector<std::string> calls{};
  // The numbers of the parts that reached the part server, in arrival order; each must
  // be the part's range of the file as it was written.
  std::vector<int> arrived{};
};

// Test names show the row's name only.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::vector<Range> rangesOf(const Row& row, std::int64_t size) {
  if (!row.parts.empty()) return row.parts;
  std::vector<Range> ranges;
  for (std::int64_t start = 0; start < size; start += 1000) {
    ranges.push_back({start, std::min<std::int64_t>(1000, size - start)});
  }
  return ranges;
}

void makeFile(const fs::path& path, std::size_t size) {
  writeFile(path, pattern(size));
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
}

void makeFifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) fail("mkfifo " + path.string());
}

void makeSocket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) throw std::runtime_error("path too long");
  std::strcpy(address.sun_path, path.c_str());
  const FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) fail("socket");
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    fail("bind " + path.string());
  }
}

// The part server of the table: reads each request whole and answers 200, running the
// row's action first where the row says.
RawHttpServer::Handler actingPartServer(const Row& row, Scene& scene) {
  return [&row, &scene](RawHttpServer::Connection& connection) {
    while (const auto request = connection.readRequest()) {
      const std::string line = request->requestLine();
      const int number = std::stoi(line.substr(line.find('/') + 1));
      if (number == row.actOn) row.act(scene);
      if (!connection.write(kOk)) return;
    }
  };
}

std::vector<Row> table() {
  const std::string data = "Starting on data.bin\n";
  const auto file = [](Scene& s) { return s.work / "data.bin"; };

  // The file of three parts changes once part `after` has arrived whole: the next part
  // is never sent (its line is the last one), the service is not told that the upload
  // has finished, and the run ends.
  const auto changed = [&](std::string name, int after, std::function<void(Scene&)> act,
                           std::string change) {
    Row row{
        .name = std::move(name),
        .actOn = after,
        .act = std::move(act),
        .out = data,
        .status = 1,
        .errFacts = {"Failed to upload data.bin", "data.bin " + change},
        .calls = {"upload(data.bin, 3000)"},
    };
    for (int part = 1; part <= after; ++part) {
      row.out += "\tPart " + std::to_string(part) + "/3: 1000b\n\t\t1000b @ *\n";
      row.arrived.push_back(part);
    }
    if (after < 3) row.out += "\tPart " + std::to_string(after + 1) + "/3: 1000b\n";
    return row;
  };
  // A path that names no regular file: nothing is asked of the service, nothing is
  // opened, and the run ends.
  const auto notRegular = [&](std::string name, std::string path,
                              std::function<void(Scene&)> prepare, std::string what,
                              Input input = Input::kDevNull) {
    return Row{
        .name = std::move(name),
        .path = path,
        .prepare = std::move(prepare),
        .input = input,
        .out = "Starting on " + path + "\n",
        .status = 1,
        .errFacts = {path + " " + what},
    };
  };
  // A name that goes out as `wire`; the console shows it as given.
  const auto named = [&](std::string name, std::string path, std::string wire) {
    return Row{
        .name = std::move(name),
        .path = path,
        .fileSize = 10,
        .out = "Starting on " + path + "\n\tPart 1/1: 10b\n\t\t10b @ *\n" + path +
               " uploaded successfully." + kNextFileOut,
        .status = 0,
        .calls = std::vector<std::string>{"upload(" + wire + ", 10)", "finished(local-id)"} +
                 kNextFileCalls,
        .arrived = {1},
    };
  };

  // The part server answers the first request on the first connection, then reads the
  // second whole and closes the connection without an answer; later connections get
  // 200 for every request.
  const RawHttpServer::Handler closingAfterTheFirstAnswer =
      [](RawHttpServer::Connection& connection) {
        if (connection.index() == 0) {
          if (connection.readRequest()) connection.write(kOk);
          connection.readRequest();
          return;
        }
        while (connection.readRequest()) {
          if (!connection.write(kOk)) return;
        }
      };
  const auto remove = [file](Scene& s) { fs::remove(file(s)); };
  const auto renameOver = [file](Scene& s) {
    writeFile(s.work / "data.bin.new", pattern(3000, 1));
    fs::rename(s.work / "data.bin.new", file(s));
  };
  const auto append = [file](Scene& s) {
    std::ofstream(file(s), std::ios::binary | std::ios::app) << pattern(100, 2);
  };
  const auto fifoFor = [](std::string name) {
    return [name](Scene& s) {
      makeFifo(s.work / name);
      s.watch = std::make_unique<OpenWatch>(s.work / name);
    };
  };

  return {
      changed("ReplacedByRename", 1, renameOver, "was replaced"),
      changed(
          "OverwrittenInPlace", 1, [file](Scene& s) { writeFile(file(s), pattern(3000, 1)); },
          "was modified"),
      changed("AppendedTo", 1, append, "changed size from 3000 to 3100 bytes"),
      changed(
          "Truncated", 1, [file](Scene& s) { fs::resize_file(file(s), 1500); },
          "changed size from 3000 to 1500 bytes"),
      // Opening a FIFO without a writer would wait for good.
      changed(
          "SwappedForAFifo", 1,
          [file, fifoFor](Scene& s) {
            fs::rename(file(s), s.work / "data.old");
            fifoFor("data.bin")(s);
          },
          "was replaced"),
      changed("ReplacedByRenameAfterTheLastPart", 3, renameOver, "was replaced"),
      changed("AppendedToAfterTheLastPart", 3, append, "changed size from 3000 to 3100 bytes"),
      changed("RemovedBetweenParts", 1, remove, "was removed"),
      changed("RemovedAfterTheLastPart", 3, remove, "was removed"),

      // Taking away every permission after the last part was read changes no byte that
      // left: the upload stands (the check after the last part reads through the file
      // that is already open).
      Row{
          .name = "PermissionsRemovedAfterTheLastPart",
          .actOn = 3,
          .act = [file](Scene& s) { fs::permissions(file(s), fs::perms::none); },
          .out = data + "\tPart 1/3: 1000b\n\t\t1000b @ *\n\tPart 2/3: 1000b\n\t\t1000b @ *\n" +
                 "\tPart 3/3: 1000b\n\t\t1000b @ *\ndata.bin uploaded successfully." + kNextFileOut,
          .status = 0,
          .calls = std::vector<std::string>{"upload(data.bin, 3000)", "finished(local-id)"} +
                   kNextFileCalls,
          .arrived = {1, 2, 3},
      },
      // A regular file whose size reads 0 while it holds text: the service lists no
      // parts for it, and the check after the last part finds what is past its size.
      Row{
          .name = "ProcFileHoldingMoreThanItsSize",
          .path = "/proc/version",
          .prepare = [](Scene&) {},
          .out = "Starting on /proc/version\n",
          .status = 1,
          .errFacts = {"Failed to upload /proc/version",
                       "/proc/version holds more bytes than its size of 0 bytes"},
          .calls = {"upload(version, 0)"},
      },
      // The control: a file of exactly its size, here none, has no parts and passes.
      Row{
          .name = "EmptyFile",
          .fileSize = 0,
          .out = data + "data.bin uploaded successfully." + kNextFileOut,
          .status = 0,
          .calls = std::vector<std::string>{"upload(data.bin, 0)", "finished(local-id)"} +
                   kNextFileCalls,
      },

      notRegular("FifoWithoutAWriter", "fifo", fifoFor("fifo"), "is not a regular file (a FIFO)"),
      notRegular(
          "FifoWithAWaitingWriter", "fifo",
          [fifoFor](Scene& s) {
            fifoFor("fifo")(s);
            s.writer = std::make_unique<WaitingWriter>(s.work / "fifo");
          },
          "is not a regular file (a FIFO)"),
      notRegular(
          "StandardInputOnAPipe", "/dev/stdin", [](Scene&) {}, "is not a regular file (a FIFO)",
          Input::kPipe),
      notRegular(
          "StandardInputOnDevNull", "/dev/stdin", [](Scene&) {},
          "is not a regular file (a character device)"),
      notRegular(
          "Directory", "folder",
          [](Scene& s) {
            fs::create_directory(s.work / "folder");
            s.watch = std::make_unique<OpenWatch>(s.work / "folder");
          },
          "is a directory"),
      notRegular(
          "Socket", "socket", [](Scene& s) { makeSocket(s.work / "socket"); },
          "is not a regular file (a socket)"),

      named("Latin1Name", "caf\xE9.txt", "caf" + kFffd + ".txt"),
      named("NameWithBytesFfFe", "\xFF\xFE.bin", kFffd + kFffd + ".bin"),
      named("NameWithACutShortSequence", "cut\xE2\x82.bin", "cut" + kFffd + ".bin"),
      named("ValidUtf8Name", "\xC3\xA9\xF0\x9F\x98\x80.bin", "\xC3\xA9\xF0\x9F\x98\x80.bin"),

      // The server closes the kept connection once the empty PUT has arrived on it,
      // without an answer; sending it again on a new connection would store it twice.
      Row{
          .name = "EmptyPartOnAConnectionClosedByTheServer",
          .fileSize = 1000,
          .parts = {{0, 1000}, {1000, 0}},
          .partServer = closingAfterTheFirstAnswer,
          .out = data + "\tPart 1/2: 1000b\n\t\t1000b @ *\n\tPart 2/2: 0b\n\t\t0b @ 0b/s\n" +
                 "Failed to upload\n" + kNextFileOut,
          .status = 1,
          .errFacts = {"the request is not sent twice"},
          .calls = std::vector<std::string>{"upload(data.bin, 1000)"} + kNextFileCalls,
          .arrived = {1, 2},
      },
      // The same with a body: it arrived whole, so sending it again would store it twice.
      Row{
          .name = "PartOnAConnectionClosedByTheServer",
          .partServer = closingAfterTheFirstAnswer,
          .out = data + "\tPart 1/3: 1000b\n\t\t1000b @ *\n\tPart 2/3: 1000b\n\t\t1000b @ *\n" +
                 "Failed to upload\n" + kNextFileOut,
          .status = 1,
          .errFacts = {"the request is not sent twice"},
          .calls = std::vector<std::string>{"upload(data.bin, 3000)"} + kNextFileCalls,
          .arrived = {1, 2},
      },
  };
}

class LocalFilesTest : public ::testing::TestWithParam<Row> {};

TEST_P(LocalFilesTest, SendsTheNamedFileOrFailsIt) {
  const Row& row = GetParam();
  TempDir root;
  Scene scene{root.path()};
  writeFile(scene.work / kNextFile, pattern(10));
  if (row.prepare) {
    row.prepare(scene);
  } else {
    makeFile(scene.work / row.path, static_cast<std::size_t>(row.fileSize));
  }
  // The bytes of the row's file as they were before the run, when it is a regular one.
  const std::string original = row.prepare ? "" : readFile(scene.work / row.path);

  FileDescriptor pipeRead;
  FileDescriptor pipeWrite;
  const std::string piped = "bytes that nobody reads";
  if (row.input == Input::kPipe) {
    std::array<int, 2> pipe{-1, -1};
    if (::pipe2(pipe.data(), O_CLOEXEC) != 0) fail("pipe2");
    pipeRead.reset(pipe[0]);
    pipeWrite.reset(pipe[1]);
    ASSERT_EQ(::write(pipeWrite.get(), piped.data(), piped.size()),
              static_cast<ssize_t>(piped.size()));
  }

  RawHttpServer parts(row.partServer ? row.partServer : actingPartServer(row, scene));
  ScriptedUploadService service({.upload = [&](const auto& request, UploadResponse& response) {
    if (request.filename() == kNextFile) {
      response.set_id("after-id");
      return grpc::Status::OK;
    }
    response.set_id("local-id");
    int number = 0;
    for (const Range& range : rangesOf(row, request.size())) {
      // Appended rather than "/" + std::to_string(...), which GCC 12 at -O3 wrongly warns
      // about (an overlapping copy inside std::string).
      std::string path = "/";
      path += std::to_string(++number);
      ScriptedUploadService::addPart(response, parts.url(path), range.start, range.length);
    }
    return grpc::Status::OK;
  }});
  const auto run =
      e2e::runUploader(scene.work, {row.path, kNextFile}, e2e::kSafetyLimit, pipeRead.get());

  SCOPED_TRACE(run.describe());
  EXPECT_EQ(run.exitStatus, row.status);
  EXPECT_TRUE(e2e::outputMatches(run.out, row.out));
  if (row.status != 0) {
    EXPECT_EQ(run.out.find(row.path + " uploaded successfully."), std::string::npos);
  }
  EXPECT_TRUE(e2e::errorsMatch(run.err, row.errFacts));
  EXPECT_EQ(service.calls(), row.calls);

  const auto received = parts.requests();
  ASSERT_EQ(received.size(), row.arrived.size());
  const auto ranges = rangesOf(row, static_cast<std::int64_t>(original.size()));
  for (std::size_t i = 0; i < received.size(); ++i) {
    const int number = row.arrived[i];
    const Range range = ranges[static_cast<std::size_t>(number - 1)];
    EXPECT_EQ(received[i].requestLine(), "PUT /" + std::to_string(number) + " HTTP/1.1");
    EXPECT_EQ(received[i].header("Content-Length"), std::to_string(range.length));
    EXPECT_TRUE(received[i].body == original.substr(static_cast<std::size_t>(range.start),
                                                    static_cast<std::size_t>(range.length)))
        << "part " << number;
  }

  if (scene.watch) {
    EXPECT_EQ(scene.watch->opens(), 0) << "the uploader opened what is no regular file";
  }
  if (row.input == Input::kPipe) {
    // Nothing was taken from the pipe.
    pipeWrite.reset();
    std::string left(piped.size() + 1, '\0');
    EXPECT_EQ(::read(pipeRead.get(), left.data(), left.size()), static_cast<ssize_t>(piped.size()));
    EXPECT_EQ(left.substr(0, piped.size()), piped);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LocalFilesTest, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace com::corvanta::upload::test
