/*
 * Tests the command_line_path helpers. fromArgument collapses repeated slashes and drops a
 * trailing one, but leaves "." and ".." elements untouched. lastElement returns the text after the
 * last slash, or nothing for the root. absoluteText puts the working directory in front of
 * relative text without normalising it. exists follows links and counts anything it cannot reach
 * as missing. The test that changes the working directory puts it back at its end.
 */
#include "upload/client/CommandLinePath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace com::corvanta::upload::client {
namespace {

// Nothing is resolved: "x/../y.bin" keeps its "..", and "./././" only loses its trailing slash. An
// empty argument stays empty.
TEST(CommandLinePathTest, ArgumentTextIsTidiedButNeverResolved) {
  struct Case {
    std::string argument;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"a.bin", "a.bin"},
      {"dir//a.bin/", "dir/a.bin"},
      {"dir///sub////a.bin", "dir/sub/a.bin"},
      {"dir/", "dir"},
      {"dir//", "dir"},
      {"/", "/"},
      {"///", "/"},
      {"//x", "/x"},
      {"./y.bin", "./y.bin"},
      {"x/../y.bin", "x/../y.bin"},
      {"./././", "././."},
      {".", "."},
      {"..", ".."},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_line_path::fromArgument(c.argument).native(), c.path) << c.argument;
  }
}

// The root has no element after its slash, so it gives nullopt rather than an empty string.
TEST(CommandLinePathTest, LastElementIsTheTextAfterTheLastSlash) {
  struct Case {
    std::string path;
    std::optional<std::string> last;
  };
  const std::vector<Case> cases = {
      {"dir/sub/a.bin", "a.bin"},
      {"a.bin", "a.bin"},
      {"/a.bin", "a.bin"},
      {"x/..", ".."},
      {".", "."},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_line_path::lastElement(c.path), c.last) << c.path;
  }
}

TEST(CommandLinePathTest, AbsoluteTextPutsARelativePathBehindTheWorkingDirectory) {
  test::TempDir dir;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  // The directory is read back from the system rather than taken from dir.path(), so the expected
  // text is the one absoluteText will see.
  const std::string cwd = std::filesystem::current_path().native();
  struct Case {
    std::string path;
    std::string absolute;
  };
  const std::vector<Case> cases = {
      {"x/y.bin", cwd + "/x/y.bin"},
      {"./y.bin", cwd + "/./y.bin"},
      {"../y.bin", cwd + "/../y.bin"},
      {"/etc/y.bin", "/etc/y.bin"},
      {"", cwd},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_line_path::absoluteText(c.path), c.absolute) << c.path;
  }
  std::filesystem::current_path("/");
  // At the root the two parts are joined with a single slash, not "//y.bin".
  EXPECT_EQ(command_line_path::absoluteText("y.bin"), "/y.bin");
  // A failed EXPECT does not return from the test, so the previous working directory is always put
  // back.
  std::filesystem::current_path(previous);
}

TEST(CommandLinePathTest, ExistsFollowsLinksAndCountsTheUnreachableAsMissing) {
  test::TempDir dir;
  const auto root = dir.path();
  std::ofstream(root / "file") << "x";
  std::filesystem::create_directory(root / "dir");
  std::filesystem::create_symlink(root / "file", root / "link");
  std::filesystem::create_symlink(root / "gone", root / "broken");
  struct Case {
    std::filesystem::path path;
    bool exists;
  };
  const std::vector<Case> cases = {
      {root / "file", true},       {root / "dir", true},
      {root / "link", true},       {root / "broken", false},
      {root / "missing", false},   {root / "file/x", false},
      {root / "missing/x", false}, {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(command_line_path::exists(c.path), c.exists) << c.path;
  }
}

}  // namespace
}  // namespace com::corvanta::upload::client
