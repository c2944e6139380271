// AtomicFile on its own: the target appears complete or not at all, nothing is left
// behind, and the permissions are those of a plain file under the process umask.
#include <regdesc/tool/atomic_file.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <regdesc/tool/tool_test_util.h>

// Every call of umask in this test program is counted: the code under test must make
// none. The test itself sets the mask with the system call directly.
namespace {
std::atomic<int> umask_calls{0};
mode_t setUmask(mode_t mask) { return static_cast<mode_t>(syscall(SYS_umask, mask)); }
}  // namespace

extern "C" mode_t umask(mode_t mask) noexcept {
  ++umask_calls;
  return setUmask(mask);
}

namespace regdesc {
namespace {

namespace fs = std::filesystem;

// A fresh folder for every test, and the number of entries in it.
class AtomicFileTest : public FreshFolderTest {
 protected:
  int entries() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      (void)entry;
      ++count;
    }
    return count;
  }
};

TEST_F(AtomicFileTest, TargetAppearsOnlyWhenPublished) {
  AtomicFile file;
  ASSERT_TRUE(file.open(path("out.txt")));
  EXPECT_TRUE(file.write("12"));
  EXPECT_TRUE(file.write(std::string("34\n")));
  EXPECT_FALSE(fs::exists(path("out.txt")));
  EXPECT_FALSE(file.publish());  // not finished yet
  ASSERT_TRUE(file.finish());
  EXPECT_FALSE(fs::exists(path("out.txt")));
  ASSERT_TRUE(file.publish());
  EXPECT_EQ(readFile(path("out.txt")), "1234\n");
  EXPECT_EQ(entries(), 1);  // no temporary file left
}

TEST_F(AtomicFileTest, ReplacesAnOldTargetWhole) {
  std::ofstream(path("out.txt")) << "old content that is longer\n";
  AtomicFile file;
  ASSERT_TRUE(file.open(path("out.txt")));
  file.write("new\n");
  ASSERT_TRUE(file.finish());
  EXPECT_EQ(readFile(path("out.txt")), "old content that is longer\n");
  ASSERT_TRUE(file.publish());
  EXPECT_EQ(readFile(path("out.txt")), "new\n");
}

TEST_F(AtomicFileTest, DiscardedOrAbandonedFilesLeaveNothing) {
  {
    AtomicFile file;
    ASSERT_TRUE(file.open(path("a.txt")));
    file.write("partial");
    EXPECT_EQ(entries(), 1);  // the temporary file
  }
  EXPECT_EQ(entries(), 0);
  AtomicFile file;
  ASSERT_TRUE(file.open(path("b.txt")));
  file.write("partial");
  ASSERT_TRUE(file.finish());
  file.discard();
  EXPECT_FALSE(file.publish());
  EXPECT_EQ(entries(), 0);
}

TEST_F(AtomicFileTest, OpenFailsInAMissingFolder) {
  AtomicFile file;
  EXPECT_FALSE(file.open(path("no/dir/out.txt")));
  EXPECT_FALSE(file.write("x"));
  EXPECT_FALSE(file.finish());
  EXPECT_FALSE(file.publish());
  EXPECT_EQ(entries(), 0);
}

// Two files open on the same target at once get different temporary files.
TEST_F(AtomicFileTest, TwoWritersOfOneTargetDoNotShareATemporaryFile) {
  AtomicFile first, second;
  ASSERT_TRUE(first.open(path("out.txt")));
  ASSERT_TRUE(second.open(path("out.txt")));
  EXPECT_EQ(entries(), 2);
  first.write("first\n");
  second.write("second\n");
  ASSERT_TRUE(first.finish() && second.finish());
  ASSERT_TRUE(first.publish());
  ASSERT_TRUE(second.publish());
  EXPECT_EQ(readFile(path("out.txt")), "second\n");
  EXPECT_EQ(entries(), 1);
}

// A target that cannot be replaced (a folder holding a file) is left as it was; the
// temporary file goes when the object does.
TEST_F(AtomicFileTest, FailedPublishLeavesTheTargetAlone) {
  fs::create_directories(path("out.txt"));
  std::ofstream(path("out.txt/keep")) << "k";
  {
    AtomicFile file;
    ASSERT_TRUE(file.open(path("out.txt")));
    file.write("x");
    ASSERT_TRUE(file.finish());
    EXPECT_FALSE(file.publish());
    file.unpublish();  // nothing was published: the folder stays
  }
  EXPECT_TRUE(fs::is_directory(path("out.txt")));
  EXPECT_EQ(readFile(path("out.txt/keep")), "k");
  EXPECT_EQ(entries(), 1);
}

TEST_F(AtomicFileTest, UnpublishRemovesThePublishedTarget) {
  AtomicFile file;
  ASSERT_TRUE(file.open(path("out.txt")));
  ASSERT_TRUE(file.finish());
  ASSERT_TRUE(file.publish());
  file.unpublish();
  EXPECT_FALSE(fs::exists(path("out.txt")));
}

// The file gets the mode a plain fopen would give (0666 under the umask), and the
// process umask, shared with every thread, is never changed on the way.
TEST_F(AtomicFileTest, PermissionsFollowTheUmaskWhichStaysUntouched) {
  const mode_t saved = setUmask(027);
  umask_calls = 0;
  AtomicFile file;
  const bool published = file.open(path("out.txt")) && file.finish() && file.publish();
  const mode_t after = setUmask(saved);
  ASSERT_TRUE(published);
  EXPECT_EQ(umask_calls, 0);
  EXPECT_EQ(after, 027u);
  struct stat status{};
  ASSERT_EQ(stat(path("out.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace regdesc
