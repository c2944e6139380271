/*
 * Checks quick_select and medianFilter against answers found by fully sorting the same values. The
 * quick_select cases work on a buffer that the call may reorder, so each expected value comes from
 * a separate copy. The medianFilter cases keep a copy of the image from before the call and
 * compare pixel by pixel, which also shows which pixels must stay as they were.
 */
#include <regdesc/segments/median_filter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

TEST(QuickSelect, ReturnsTheLowerMedian) {
  struct Case { const char* name; std::vector<float> values; float expected; };
  const Case cases[] = {{"five", {5, 1, 4, 2, 3}, 3},
                        {"four_gives_second_smallest", {9, 2, 7, 4}, 4},
                        {"one", {6}, 6},
                        {"two", {8, 3}, 3},
                        {"equal_values", {2, 2, 2, 1, 2, 2}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> buf = c.values;
    EXPECT_EQ(quick_select(buf.data(), static_cast<int>(buf.size())), c.expected);
    std::sort(buf.begin(), buf.end());
    std::vector<float> sorted = c.values;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(buf, sorted);  // reordered, never changed
  }
}

TEST(QuickSelect, MatchesSortingOnRandomValues) {
  std::mt19937 random(5);
  // Only 21 values are possible, so from n = 22 on a buffer is certain to hold repeats.
  std::uniform_int_distribution<int> value(0, 20);  // many ties
  for (int n = 1; n <= 60; ++n) {
    std::vector<float> buf(n);
    for (float& v : buf) v = static_cast<float>(value(random));
    std::vector<float> sorted = buf;
    std::sort(sorted.begin(), sorted.end());
    // The lower median has index (n - 1) / 2 in sorted order: index 2 for n = 5, index 1 for n =
    // 4.
    EXPECT_EQ(quick_select(buf.data(), n), sorted[(n - 1) / 2]) << n;
  }
}

TEST(QuickSelect, NothingToSelect) {
  float buf[2] = {4, 3};
  EXPECT_EQ(quick_select(buf, 0), 0.0f);
  EXPECT_EQ(quick_select(buf, -3), 0.0f);
  EXPECT_EQ(quick_select(nullptr, 5), 0.0f);
  EXPECT_EQ(buf[0], 4.0f);
}

TEST(MedianFilter, RadiusOneOnFiveByFiveChangesOnlyRowsAndColumnsOneAndTwo) {
  ImageContent img(5, 5, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  ImageContent original(&img);
  medianFilter(&img, 1);
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
      // Row 3 and column 3 stay unchanged too, although a 3 x 3 window around them would still fit
      // in the image.
      if (r < 1 || r > 2 || c < 1 || c > 2) {
        EXPECT_EQ(img.floatGray[r][c], original.floatGray[r][c]);
        continue;
      }
      std::vector<float> window;
      for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j) window.push_back(original.floatGray[r + i][c + j]);
      std::sort(window.begin(), window.end());
      // Index 4 is the middle of the nine sorted values, which are read from the original so that
      // pixels already filtered do not count.
      EXPECT_EQ(img.floatGray[r][c], window[4]);
    }
  }
}

TEST(MedianFilter, NegativeRadiusOrTooLargeWindowLeavesTheImage) {
  ImageContent img(5, 6, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  ImageContent original(&img);
  // Radius 3 needs a window of 7, more than either side; for 2000000000, 2r + 1 would overflow a
  // 32-bit int.
  for (int r : {-1, 3, 100, 2000000000}) {
    medianFilter(&img, r);
    EXPECT_TRUE(test::sameImages(img, original)) << r;
  }
  medianFilter(nullptr, 1);
}

}  // namespace
}  // namespace regdesc
