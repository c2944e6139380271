#include <regdesc/descriptors/color_lbp_counting.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

// Overlapping, nested, border-touching, one-pixel and empty windows of a patterned
// image, counted by both roads: the histograms agree byte for byte.
TEST(CountWindows, IntegralEqualsDirectByteForByte) {
  const unsigned rows = 47, columns = 61;
  ImageContent colour(rows, columns, "3uchar");
  test::fillColor(colour, test::patternColor);
  ImageContent grey(rows, columns, "float");
  test::fillImage(grey, test::pattern);
  const long long rowEnd = rows - clbp_margin - 1, columnEnd = columns - clbp_margin - 1;
  std::vector<ClbpWindow> windows = {
      {2, rowEnd, 2, columnEnd},  // the whole usable image
      {10, 11, 20, 21},           // one pixel
      {5, 5, 3, 9},               // empty rows
      {8, 30, 40, 12},            // empty columns
      {2, 9, 50, columnEnd},      // a corner
      {12, 30, 10, 28},           {12, 30, 10, 28},  // the same twice
      {20, 25, 15, 20},           // inside the previous one
  };
  std::mt19937 random(7);
  for (int k = 0; k < 200; ++k) {
    std::uniform_int_distribution<long long> row(2, rowEnd), column(2, columnEnd);
    long long r0 = row(random), r1 = row(random), c0 = column(random), c1 = column(random);
    windows.push_back({std::min(r0, r1), std::max(r0, r1), std::min(c0, c1), std::max(c0, c1)});
  }
  std::vector<float> direct(windows.size() * clbp_length, 0.0f);
  std::vector<float> integral(windows.size() * clbp_length, 0.0f);
  std::vector<float*> directRows, integralRows;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    directRows.push_back(&direct[w * clbp_length]);
    integralRows.push_back(&integral[w * clbp_length]);
  }
  {
    ColorLbpCodeCache cache(colour, grey);
    countWindowsDirect(cache, windows, directRows.data());
  }
  {
    ColorLbpCodeCache cache(colour, grey);
    countWindowsIntegral(cache, windows, integralRows.data());
  }
  EXPECT_EQ(std::memcmp(direct.data(), integral.data(), direct.size() * sizeof(float)), 0);
  // Each window counts every pixel once in each half.
  float total = 0;
  for (int b = 0; b < clbp_length; ++b) total += direct[b];
  EXPECT_EQ(total, 2.0f * (rowEnd - 2) * (columnEnd - 2));
  float onePixel = 0;
  for (int b = 0; b < clbp_length; ++b) onePixel += direct[clbp_length + b];
  EXPECT_EQ(onePixel, 2.0f);
  for (int b = 0; b < clbp_length; ++b) EXPECT_EQ(direct[2 * clbp_length + b], 0.0f);
}

// The integral road converts exact counts the way repeated float additions round: they
// stop growing at 2^24.
TEST(FloatCount, MatchesRepeatedAdditions) {
  float sum = 0.0f;
  const unsigned limit = (1u << 24) + 5;
  for (unsigned n = 1; n <= limit; ++n) {
    sum += 1.0f;
    if (n % 1000003 == 0 || n >= limit - 10) {
      ASSERT_EQ(floatCount(n), sum) << n;
    }
  }
  EXPECT_EQ(floatCount(0), 0.0f);
  EXPECT_EQ(floatCount(4000000000u), 16777216.0f);
}

TEST(FasterCounting, SmallWindowsGoDirectLargeOverlapsSweep) {
  const std::vector<ClbpWindow> small = {{2, 4, 2, 4}, {100, 102, 100, 102}};
  EXPECT_EQ(fasterCounting(small), ClbpCounting::direct);
  const std::vector<ClbpWindow> large(50, ClbpWindow{2, 200, 2, 200});
  EXPECT_EQ(fasterCounting(large), ClbpCounting::integral);
  EXPECT_EQ(fasterCounting({}), ClbpCounting::direct);
}

}  // namespace
}  // namespace regdesc
