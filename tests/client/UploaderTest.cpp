#include "upload/client/Uploader.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/support/ManualClock.h"
#include "tests/support/PatternInputStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestGrpcServer.h"
#include "tests/support/TestPki.h"
#include "upload/client/ServiceEndpoint.h"

namespace com::corvanta::upload::client {
namespace {

using namespace std::chrono_literals;
using test::PatternInputStream;

// Reads the whole stream in 4096-byte chunks.
std::string readAll(InputStream& in) {
  std::string text;
  std::vector<std::byte> buffer(4096);
  for (std::int64_t got; (got = in.read(buffer)) != -1;) {
    text.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(got));
  }
  return text;
}

class UploaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path_, std::ios::binary) << PatternInputStream::text(0, kFileSize);
  }

  // The body of the part of `length` bytes at `start` of the test file, as measured now.
  RequestBody body(std::int64_t start, std::int64_t length) {
    return uploader_.newBody(path_, start, length, FileState::of(path_));
  }

  static constexpr std::int64_t kFileSize = 10000;
  test::TempDir dir_;
  std::filesystem::path path_ = dir_.path() / "data.bin";
  // The uploader owns its clock; the test keeps a reference to move it.
  std::unique_ptr<test::ManualClock> ownClock_ = std::make_unique<test::ManualClock>(7);
  test::ManualClock& clock_ = *ownClock_;
  std::ostringstream out_;
  std::ostringstream err_;
  // Making a body calls no service: a channel that is never used will do.
  Uploader uploader_{grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()),
                     std::move(ownClock_), out_, err_};
};

TEST_F(UploaderTest, BodyIsTheRangeOfTheFileWithOneLineAtTheClose) {
  struct Case {
    std::int64_t start;
    std::int64_t length;
    std::int64_t delivered;  // fewer than length where the range reaches past the end
    std::string line;
  };
  const std::vector<Case> cases = {
      {1000, 3000, 3000, "\t\t2.9kb @ 2.9kb/s\n"},
      {0, kFileSize, kFileSize, "\t\t9.7kb @ 9.7kb/s\n"},
      {9000, 3000, 1000, "\t\t1000b @ 1000b/s\n"},
      {kFileSize, 10, 0, "\t\t0b @ 0b/s\n"},
      {kFileSize + 5000, 10, 0, "\t\t0b @ 0b/s\n"},
      {500, 0, 0, "\t\t0b @ 0b/s\n"},
  };
  for (const auto& c : cases) {
    RequestBody part = body(c.start, c.length);
    EXPECT_EQ(part.contentLength(), c.length);
    EXPECT_EQ(part.contentType(), "application/octet-stream");
    const auto content = part.takeContent();
    EXPECT_EQ(readAll(*content), PatternInputStream::text(c.start, c.delivered)) << c.start;
    EXPECT_EQ(out_.str(), "");
    content->close();
    EXPECT_EQ(out_.str(), c.line) << c.start;
    out_.str("");
  }
}

TEST_F(UploaderTest, ClockStartsWhenTheBodyIsMade) {
  RequestBody part = body(0, 4096);
  clock_.advance(2s);
  const auto content = part.takeContent();
  readAll(*content);
  content->close();
  EXPECT_EQ(out_.str(), "\t\t4kb @ 2kb/s\n");
}

TEST_F(UploaderTest, FileThatCannotBeOpenedFailsWithThePathAndTheCause) {
  // A path that cannot be reached (through a regular file) is an input/output failure.
  // A file that is gone since it was measured was removed: a row of the table of
  // changed files below.
  const auto unreachable = path_ / "inside.bin";
  try {
    uploader_.newBody(unreachable, 0, 10, FileState::of(path_));
    FAIL() << "an unreachable path made a body";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to upload " + unreachable.string());
    try {
      std::rethrow_if_nested(e);
      FAIL() << "no cause attached";
    } catch (const std::system_error& cause) {
      EXPECT_EQ(cause.code(), std::errc::not_a_directory);
    }
  }
}

TEST_F(UploaderTest, NegativeStartOrLengthIsAnInvalidArgument) {
  struct Case {
    std::int64_t start;
    std::int64_t length;
    std::string message;
  };
  const std::vector<Case> cases = {
      {0, -1, "limit must be non-negative"},
      {-1, 10, "read position must be non-negative"},
  };
  for (const auto& c : cases) {
    try {
      body(c.start, c.length);
      ADD_FAILURE() << "made a body at " << c.start << " of " << c.length;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_EQ(out_.str(), "");
}

// The text of the failure nested in `e`, or "no cause".
std::string causeText(const std::exception& e) {
  try {
    std::rethrow_if_nested(e);
  } catch (const UnsendableFile& cause) {
    return cause.what();
  } catch (...) {
    return "another cause";
  }
  return "no cause";
}

// The inode's change time of the file at `path`.
timespec changeTime(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::system_error(errno, std::generic_category());
  return info.st_ctim;
}

// Returns once the clock that the file system stamps times from has passed `stamp`.
void waitForTheNextTimestamp(const timespec& stamp) {
  for (timespec now{};;) {
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (now.tv_sec > stamp.tv_sec || (now.tv_sec == stamp.tv_sec && now.tv_nsec > stamp.tv_nsec)) {
      return;
    }
    std::this_thread::yield();
  }
}

TEST_F(UploaderTest, BodyOfAFileChangedSinceItWasMeasuredIsRefused) {
  const std::string path = path_.string();
  struct Case {
    std::string name;
    std::function<void()> change;
    // What the cause says after the path; empty: the body is made.
    std::string what;
  };
  // Why the case being run cannot be made on this machine; empty when it was made.
  std::string cannotMake;
  const std::vector<Case> cases = {
      {"unchanged", [] {}, ""},
      // What moves only the inode's change time leaves the content as it was.
      {"permissions changed", [&] { ASSERT_EQ(::chmod(path.c_str(), 0400), 0); }, ""},
      // Root gives the file to another owner. Anyone else may give it the owner and group
      // it already has, which stamps the change time all the same.
      {"owner changed",
       [&] {
         if (::geteuid() == 0 && ::chown(path.c_str(), 1, 1) == 0) return;
         struct stat info {};
         ASSERT_EQ(::stat(path.c_str(), &info), 0);
         if (::chown(path.c_str(), info.st_uid, info.st_gid) != 0) {
           cannotMake = std::string("chown: ") + std::strerror(errno);
         }
       },
       ""},
      {"extended attribute set",
       [&] { ASSERT_EQ(::setxattr(path.c_str(), "user.note", "x", 1, 0), 0); }, ""},
      {"hard link added", [&] { ASSERT_EQ(::link(path.c_str(), (path + ".link").c_str()), 0); },
       ""},
      {"removed", [&] { std::filesystem::remove(path_); }, "was removed"},
      {"replaced by rename",
       [&] {
         std::ofstream(path + ".new", std::ios::binary) << PatternInputStream::text(0, kFileSize);
         std::filesystem::rename(path + ".new", path_);
       },
       "was replaced"},
      // A FIFO without a writer would hold up an open that waits for one.
      {"replaced by a FIFO",
       [&] {
         std::filesystem::remove(path_);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       "was replaced"},
      {"appended to", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "12345"; },
       "changed size from 10000 to 10005 bytes"},
      {"truncated", [&] { std::filesystem::resize_file(path_, 4000); },
       "changed size from 10000 to 4000 bytes"},
      {"rewritten in place with the same size",
       [&] {
         std::ofstream(path, std::ios::binary) << PatternInputStream::text(1, kFileSize);
         std::filesystem::last_write_time(path_, std::filesystem::last_write_time(path_) + 1s);
       },
       "was modified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path_);
    std::filesystem::remove(path + ".link");
    std::ofstream(path_, std::ios::binary) << PatternInputStream::text(0, kFileSize);
    const FileState measured = FileState::of(path_);
    const timespec changedBefore = changeTime(path_);
    // The file system stamps times from a clock that advances in ticks: wait for the
    // next one, so that whatever each case does moves the change time.
    waitForTheNextTimestamp(changedBefore);
    c.change();
    if (!cannotMake.empty()) {
      std::cout << "Case \"" << c.name << "\" left out, it cannot be made here: " << cannotMake
                << "\n";
      cannotMake.clear();
      continue;
    }
    if (c.what.empty() && c.name != "unchanged") {
      const timespec changedAfter = changeTime(path_);
      EXPECT_TRUE(changedAfter.tv_sec != changedBefore.tv_sec ||
                  changedAfter.tv_nsec != changedBefore.tv_nsec)
          << "the case left the change time as it was";
    }
    try {
      RequestBody part = uploader_.newBody(path_, 0, 1000, measured);
      EXPECT_EQ(c.what, "") << "made a body";
      EXPECT_EQ(readAll(*part.takeContent()), PatternInputStream::text(0, 1000));
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Failed to upload " + path);
      EXPECT_EQ(causeText(e), path + " " + c.what);
    }
  }
  EXPECT_EQ(out_.str(), "");
}

// A file cut short while its part is read: the end of the file comes early, and the
// read fails with what changed rather than passing for a part that reaches past the end.
TEST_F(UploaderTest, FileThatShrinksWhileItsPartIsReadFailsWithTheChange) {
  // Larger than the blocks in which the file is read, so the cut is met by a read.
  constexpr std::int64_t kSize = 1024 * 1024;
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << PatternInputStream::text(0, kSize);
  RequestBody part = uploader_.newBody(path_, 0, kSize, FileState::of(path_));
  const auto content = part.takeContent();
  std::vector<std::byte> buffer(4096);
  ASSERT_EQ(content->read(buffer), 4096);
  std::filesystem::resize_file(path_, kSize / 2);
  try {
    while (content->read(buffer) != -1) {
    }
    FAIL() << "the shortened file read to its end";
  } catch (const UnsendableFile& e) {
    EXPECT_EQ(std::string(e.what()), path_.string() + " changed size from 1048576 to 524288 bytes");
  }
}

// What newUpload makes of `path`: the request's name and size, or its failure.
std::string uploadOutcome(const Uploader& uploader, const std::filesystem::path& path,
                          FileState& measured) {
  try {
    const auto request = uploader.newUpload(path, &measured);
    return request.getFileName() + ", " + std::to_string(request.getSize()) + " bytes";
  } catch (const UnsendableFile& e) {
    return e.what();
  } catch (const std::system_error& e) {
    return "system_error: " + e.code().message();
  }
}

TEST_F(UploaderTest, UploadRequestIsMadeForARegularFileOnly) {
  const auto directory = dir_.path() / "folder";
  const auto fifo = dir_.path() / "fifo";
  const auto link = dir_.path() / "link.bin";
  std::filesystem::create_directory(directory);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_symlink(path_, link);
  struct Case {
    std::filesystem::path path;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {path_, "data.bin, 10000 bytes"},
      // Named as given, measured through the link.
      {link, "link.bin, 10000 bytes"},
      {directory, directory.string() + " is a directory"},
      // Never opened: without a writer the open would wait for good.
      {fifo, fifo.string() + " is not a regular file (a FIFO)"},
      {"/dev/null", "/dev/null is not a regular file (a character device)"},
      // The root has no last element to name the upload by.
      {"/", "The path / names no file"},
      {"", "An empty argument (\"\") names no file"},
      {dir_.path() / "missing", "system_error: No such file or directory"},
  };
  for (const auto& c : cases) {
    FileState measured;
    EXPECT_EQ(uploadOutcome(uploader_, c.path, measured), c.outcome) << c.path;
    if (c.outcome.ends_with(" bytes")) {
      EXPECT_EQ(measured.size, kFileSize) << c.path;
      EXPECT_EQ(measured.inode, FileState::of(path_).inode) << c.path;
    }
  }
}

TEST_F(UploaderTest, FileNameGoesOutAsValidUtf8) {
  const auto latin1 = dir_.path() / "caf\xE9.txt";
  std::ofstream(latin1, std::ios::binary) << "x";
  EXPECT_EQ(uploader_.newUpload(latin1).getFileName(), "caf\xEF\xBF\xBD.txt");
}

TEST(UploaderConstructionTest, TrustBundleMustHoldAValidCertificate) {
  const std::string certificate = test::TestPki().caCertificatePem();
  struct Case {
    std::string bundle;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"", false},
      {"not a certificate\n", false},
      {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false},
      {certificate, true},
      {"leading text\n" + certificate, true},
  };
  for (const auto& c : cases) {
    // Nothing listens on the port: making an uploader opens no connection.
    const ServiceEndpoint endpoint{"localhost", 1, c.bundle};
    if (c.valid) {
      EXPECT_NO_THROW(Uploader{endpoint}) << c.bundle;
    } else {
      EXPECT_THROW(Uploader{endpoint}, std::runtime_error) << c.bundle;
    }
  }
}

// A part URL that is no URI at all cannot become a request: the run ends before the
// part's body is made, so the file is not even looked at for it.
TEST_F(UploaderTest, PartUrlThatIsNoUriEndsTheRunBeforeTheBodyIsMade) {
  // UploadResponse{id "u", parts [Part{url "http://h/a b", length 10}]}.
  const std::string part = std::string("\x12\x0c") + "http://h/a b" + "\x20\x0a";
  const std::string response = std::string("\x0a\x01u\x12") + char(part.size()) + part;
  test::TestPki pki;
  // The file goes while the service answers: a body made for the part would fail with
  // "Failed to upload" instead.
  test::TestGrpcServer service(pki, [&](const test::TestGrpcServer::Call&) {
    std::filesystem::remove(path_);
    return test::TestGrpcServer::Reply{grpc::Status::OK, response};
  });
  Uploader uploader(service.newChannel(pki.caCertificatePem()),
                    std::make_unique<test::ManualClock>(), out_, err_);
  EXPECT_THROW(uploader.upload(path_), std::invalid_argument);
  EXPECT_EQ(out_.str(), "Starting on " + path_.native() + "\n\tPart 1/1: 10b\n");
}

}  // namespace
}  // namespace com::corvanta::upload::client
