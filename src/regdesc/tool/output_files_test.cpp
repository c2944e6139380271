#include <regdesc/tool/output_files.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

namespace fs = std::filesystem;

using OutputFilesTest = FreshFolderTest;

// The folder's entries, to see that nothing but the named files was left behind.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(OutputFilesTest, AllFilesAppearWithTheirContent) {
  OutputFiles files;
  files.add(path("a.txt"), std::string("first\n"));
  files.add(path("b.txt"), [](const ByteSink& write) { return write("sec", 3) && write("ond\n", 4); });
  std::ostringstream out;
  std::string failed;
  ASSERT_TRUE(files.publish(out, failed)) << failed;
  EXPECT_EQ(readFile(path("a.txt")), "first\n");
  EXPECT_EQ(readFile(path("b.txt")), "second\n");
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_TRUE(out.str().empty());
}

TEST_F(OutputFilesTest, DashIsStandardOutputWrittenAfterTheFiles) {
  OutputFiles files;
  files.add("-", std::string("to the pipe\n"));
  files.add(path("a.txt"), std::string("file\n"));
  std::ostringstream out;
  std::string failed;
  ASSERT_TRUE(files.publish(out, failed));
  EXPECT_EQ(out.str(), "to the pipe\n");
  EXPECT_EQ(entries(dir_), (std::vector<std::string>{"a.txt"}));
}

// A writer that fails, or a file that cannot be created, leaves every target as it was:
// old files keep their content, new ones do not appear, no temporary file remains.
// Outputs that could not be written are found before a command's work, with the reason.
TEST_F(OutputFilesTest, CheckOutputPathsSaysWhy) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;  // empty: writable
  };
  const Case cases[] = {
      {"new_file", path("new.txt"), ""},
      {"standard_output", "-", ""},
      {"missing_folder", path("missing/new.txt"),
       "cannot write " + path("missing/new.txt") + ": No such file or directory"},
      {"a_folder", dir_.string(), "cannot write " + dir_.string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(checkOutputPaths({c.path}, error), c.error.empty());
    EXPECT_EQ(error, c.error);
  }
  // A folder that takes no new files (a test run as root may write anywhere).
  fs::create_directory(path("locked"));
  fs::permissions(path("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  std::string error;
  if (access(path("locked").c_str(), W_OK) != 0) {
    EXPECT_FALSE(checkOutputPaths({path("locked/x")}, error));
    EXPECT_EQ(error, "cannot write " + path("locked/x") + ": Permission denied");
  }
  fs::permissions(path("locked"), fs::perms::owner_all);
}

TEST_F(OutputFilesTest, AFailureLeavesEveryTargetAsItWas) {
  std::ofstream(path("old.txt")) << "old\n";
  struct Case {
    const char* name;
    std::string second;
    bool writerFails;
    const char* reason;  // after the name in failedPath
  };
  const Case cases[] = {
      {"writer_fails", path("new.txt"), true, ""},
      {"missing_folder", path("missing/new.txt"), false, ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputFiles files;
    files.add(path("old.txt"), std::string("replaced\n"));
    const bool fails = c.writerFails;
    files.add(c.second, [fails](const ByteSink& write) { return write("x", 1) && !fails; });
    std::ostringstream out;
    std::string failed;
    EXPECT_FALSE(files.publish(out, failed));
    EXPECT_EQ(failed, c.second + c.reason);
    EXPECT_EQ(readFile(path("old.txt")), "old\n");
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"old.txt"}));
  }
}

// A name that is a symbolic link is written through to its target, which is replaced
// atomically beside itself; the link stays a link.
TEST_F(OutputFilesTest, SymbolicLinksAreWrittenThroughToTheirTarget) {
  fs::create_directories(path("real"));
  std::ofstream(path("real/target.txt")) << "before\n";
  fs::create_symlink("real/target.txt", path("link.txt"));
  fs::create_symlink(path("real/absent.txt"), path("dangling.txt"));
  OutputFiles files;
  files.add(path("link.txt"), std::string("through the link\n"));
  files.add(path("dangling.txt"), std::string("made through a dangling link\n"));
  std::ostringstream out;
  std::string failed;
  ASSERT_TRUE(files.publish(out, failed)) << failed;
  EXPECT_TRUE(fs::is_symlink(path("link.txt")));
  EXPECT_TRUE(fs::is_symlink(path("dangling.txt")));
  EXPECT_EQ(readFile(path("real/target.txt")), "through the link\n");
  EXPECT_EQ(readFile(path("real/absent.txt")), "made through a dangling link\n");
  EXPECT_EQ(entries(path("real")), (std::vector<std::string>{"absent.txt", "target.txt"}));
}

// A FIFO is written in place, never replaced by a regular file.
TEST_F(OutputFilesTest, AFifoIsWrittenDirectly) {
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(path("pipe")); });
  OutputFiles files;
  files.add(path("pipe"), std::string("through the fifo\n"));
  std::ostringstream out;
  std::string failed;
  const bool published = files.publish(out, failed);
  reader.join();
  EXPECT_TRUE(published) << failed;
  EXPECT_EQ(received, "through the fifo\n");
  struct stat status {};
  ASSERT_EQ(lstat(path("pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST(ResolveOutput, KindsOfNames) {
  OutputKind kind;
  std::string target, reason;
  ASSERT_TRUE(resolveOutput("-", kind, target, reason));
  EXPECT_EQ(kind, OutputKind::standardOutput);
  ASSERT_TRUE(resolveOutput("/dev/null", kind, target, reason));
  EXPECT_EQ(kind, OutputKind::direct);
  EXPECT_FALSE(resolveOutput("/", kind, target, reason));
  EXPECT_EQ(reason, "a folder");
}

}  // namespace
}  // namespace regdesc
