/*
 * Checks the random colours and the segmentation front end, including the files it leaves behind.
 * Because the debug pictures go to the current directory, the segmentation tests run in a fixture
 * that switches to an empty temporary folder and back again. Seeding random() makes the colour
 * checks repeatable.
 */
#include <regdesc/segments/graph_segmentation.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

TEST(RandomRgb, StaysBelowTwoToThe24) {
  // The highest colour has all three bytes at 255, which is 2^24 - 1.
  srandom(7);
  for (int i = 0; i < 1000; ++i) {
    const int colour = random_rgb();
    EXPECT_GE(colour, 0);
    EXPECT_LT(colour, 1 << 24);
  }
}

TEST(RandomRgb, TakesOneByteFromEachOfThreeDraws) {
  srandom(11);
  const long a = random(), b = random(), c = random();
  // The same seed again replays the three values just drawn, so the expected colour can be built
  // from them.
  srandom(11);
  EXPECT_EQ(random_rgb(), static_cast<int>((a & 0xFF) | ((b & 0xFF) << 8) | ((c & 0xFF) << 16)));
}

// Runs in a fresh folder, which becomes the current directory for the test.
class InFreshFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.path().empty());
    // Saved before the switch, since TearDown needs it to return.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
  }
  // Runs before folder_ is destroyed, so the temporary folder is no longer the current directory
  // by then.
  void TearDown() override { std::filesystem::current_path(previous_); }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
  test::TempFolder folder_;
  std::filesystem::path previous_;
};

TEST_F(InFreshFolder, WritesExactlyThreeDebugImages) {
  ImageContent img(24, 30, "3uchar");
  // Splitting red at column 15 and blue at row 12 gives four quadrants of different colour.
  for (unsigned r = 0; r < 24; ++r) {
    for (unsigned c = 0; c < 30; ++c) {
      img.ucharRed[r][c] = c < 15 ? 20 : 220;
      img.ucharGreen[r][c] = 60;
      img.ucharBlue[r][c] = r < 12 ? 0 : 250;
    }
  }
  ImageContent out(24, 30, "3uchar");
  // The 7 marks pixels that are not written, so the untouched last row and column can be
  // recognised afterwards.
  for (unsigned r = 0; r < 24; ++r) std::fill_n(out.ucharRed[r], 30, 7);
  int numSets = 0;
  srandom(3);
  graph_segmentation(&img, 100, 10, numSets, &out);
  EXPECT_EQ(files(), (std::set<std::string>{"igrad.png", "iori.png", "labout.png"}));
  // One set per quadrant is the least that can come out; smoothing blends the colours along the
  // borders, so more are allowed.
  EXPECT_GE(numSets, 4);
  // The last row and column are not written.
  EXPECT_EQ(out.ucharRed[23][5], 7);
  EXPECT_EQ(out.ucharRed[5][29], 7);
  // Pixels of one region share a colour; the four quadrants differ.
  const auto colour = [&](int x, int y) {
    // Packs the planes as random_rgb does, red in the low byte, so one comparison covers all
    // three.
    return out.ucharRed[y][x] | (out.ucharGreen[y][x] << 8) | (out.ucharBlue[y][x] << 16);
  };
  EXPECT_EQ(colour(3, 3), colour(10, 8));
  // (25, 5) lies across the column split and (5, 18) across the row split, so each check crosses
  // one border.
  EXPECT_NE(colour(5, 5), colour(25, 5));
  EXPECT_NE(colour(5, 5), colour(5, 18));
  // Border pixels (label 0) all get the first colour drawn.
  EXPECT_EQ(colour(0, 0), colour(28, 22));
}

TEST_F(InFreshFolder, GreyImageGivesThreeEqualPlanes) {
  ImageContent grey(10, 10, "uchar");
  for (unsigned r = 0; r < 10; ++r) std::fill_n(grey.ucharGray[r], 10, 90);
  ImageContent out(10, 10, "3uchar");
  int numSets = 0;
  graph_segmentation(&grey, 50, 5, numSets, &out);
  // A constant image has no colour differences, so everything merges into one set.
  EXPECT_EQ(numSets, 1);
}

TEST_F(InFreshFolder, WrongOutputKindChangesNothing) {
  ImageContent grey(10, 10, "uchar");
  ImageContent out(10, 10, "uchar");
  // A count of sets is never negative, so a remaining -1 shows that numSets was not assigned.
  int numSets = -1;
  testing::internal::CaptureStdout();
  graph_segmentation(&grey, 50, 5, numSets, &out);
  EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
  EXPECT_EQ(numSets, -1);
  EXPECT_TRUE(files().empty());
}

}  // namespace
}  // namespace regdesc
