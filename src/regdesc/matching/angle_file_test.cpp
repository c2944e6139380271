/*
 * Writes small angle files to the test's temporary folder and checks what readAngleFile makes of
 * them. The fixture creates the files and deletes them after each test; the tests compare the
 * angles and the exact messages. One pair of result variables serves several reads, so a later
 * read also shows that earlier angles are dropped.
 */
#include <regdesc/matching/angle_file.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace regdesc {
namespace {

class ReadAngleFileTest : public testing::Test {
 protected:
  std::string write(const std::string& text) {
    // The name depends on the process id alone, so each write replaces the file before it: read
    // one before writing the next.
    const std::string path = testing::TempDir() + "/angles_" + std::to_string(getpid());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path) << text;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& path : paths_) std::filesystem::remove(path);
  }
  std::vector<std::string> paths_;
};

TEST_F(ReadAngleFileTest, TakesTheFirstNumberOfEachPair) {
  std::vector<float> angles;
  std::string message;
  ASSERT_TRUE(readAngleFile(write("1.5 10\n-0.25 3.5\n3.14159 2\n").c_str(), angles, message)) << message;
  EXPECT_EQ(angles, (std::vector<float>{1.5f, -0.25f, 3.14159f}));
  ASSERT_TRUE(readAngleFile(write("").c_str(), angles, message));
  EXPECT_TRUE(angles.empty());
}

TEST_F(ReadAngleFileTest, RefusesOddCountsWordsAndMissingFiles) {
  std::vector<float> angles;
  std::string message;
  const std::string odd = write("1.5 10\n2\n");
  EXPECT_FALSE(readAngleFile(odd.c_str(), angles, message));
  EXPECT_EQ(message, "bad angle file (line 2): " + odd);
  const std::string word = write("1.5 10\nx 3\n");
  EXPECT_FALSE(readAngleFile(word.c_str(), angles, message));
  EXPECT_EQ(message, "bad angle file (line 2): " + word);
  EXPECT_TRUE(angles.empty());
  EXPECT_FALSE(readAngleFile("/nonexistent/a.angle", angles, message));
  EXPECT_EQ(message, "cannot open angle file /nonexistent/a.angle");
}

}  // namespace
}  // namespace regdesc
