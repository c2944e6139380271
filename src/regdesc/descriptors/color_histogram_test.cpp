#include <regdesc/descriptors/color_histogram.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <regdesc/testing/test_images.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {
namespace {

using test::fillColor;
using test::Rgb;

std::vector<int> nonZeroEntries(const FeatureDescriptor& record) {
  std::vector<int> entries;
  for (int i = 0; i < record.getSize(); ++i)
    if (record.vec[i] != 0.0f) entries.push_back(i);
  return entries;
}

// White is level 3.984375 in every channel: base entry 3 * 25 + 3 * 5 + 3 = 93 and its
// seven upper neighbours share the weight, (1 - f) or f = 0.984375 per channel. After
// quantisation only the four heaviest shares stay visible.
TEST(ComputeColorDesc, WhiteWindowFillsEightEntries) {
  ImageContent image(8, 8, "3uchar");
  fillColor(image, [](int, int) { return Rgb{255, 255, 255}; });
  FeatureDescriptor record(4.0f, 4.0f, 3.0f, 0.0f);
  record.allocVec(color_hist_length);
  computeColorDesc(&image, &record);

  const float f = 0.984375f, g = 1.0f - f;
  const int pixels = 36;  // 6 x 6 window
  std::vector<float> expected(color_hist_length, 0.0f);
  const struct { int entry; float weight; } shares[] = {
      {93, g * g * g}, {94, g * g * f}, {98, g * f * g}, {99, g * f * f},
      {118, f * g * g}, {119, f * g * f}, {123, f * f * g}, {124, f * f * f}};
  for (int k = 0; k < pixels; ++k)
    for (const auto& share : shares) expected[share.entry] += share.weight;
  normalizeFeature(expected.data(), color_hist_length);
  EXPECT_EQ(std::vector<float>(record.vec, record.vec + color_hist_length), expected);
  EXPECT_EQ(nonZeroEntries(record), (std::vector<int>{99, 119, 123, 124}));
  EXPECT_EQ(static_cast<unsigned>(record.getType()), DCOLOR);
}

// The window is [cx - r, cx + r) x [cy - r, cy + r) clipped to the image: at the corner
// with r = 2 it holds the four black pixels only, so entry 0 takes everything.
TEST(ComputeColorDesc, WindowIsClippedAndHalfOpen) {
  ImageContent image(6, 6, "3uchar");
  fillColor(image, [](int row, int column) {
    return row < 2 && column < 2 ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  });
  FeatureDescriptor record(0.0f, 0.0f, 2.0f, 0.0f);
  record.allocVec(color_hist_length);
  computeColorDesc(&image, &record);
  EXPECT_EQ(nonZeroEntries(record), std::vector<int>{0});
}

TEST(ComputeColorDesc, EmptyWindowsGiveZero) {
  ImageContent image(6, 6, "3uchar");
  fillColor(image, test::patternColor);
  struct Case { const char* name; float x, y, s; };
  const Case cases[] = {{"s_below_half", 3, 3, 0.4f}, {"left_of_image", -9, 3, 4},
                        {"below_image", 3, 40, 4}, {"nan_scale", 3, 3, NAN},
                        {"infinite_scale", 3, 3, INFINITY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureDescriptor record(c.x, c.y, c.s, 0.0f);
    record.allocVec(color_hist_length);
    record.vec[7] = 3.0f;  // stale values are cleared
    computeColorDesc(&image, &record);
    EXPECT_TRUE(nonZeroEntries(record).empty());
  }
}

// A vector too short for 125 entries is enlarged instead of written past its end; a
// longer one keeps its length and is cleared beyond 125 too.
TEST(ComputeColorDesc, VectorLength) {
  ImageContent image(6, 6, "3uchar");
  fillColor(image, [](int, int) { return Rgb{0, 0, 0}; });
  struct Case { const char* name; int size; int expected; };
  const Case cases[] = {{"none", 0, 125}, {"short", 10, 125}, {"exact", 125, 125}, {"long", 130, 130}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeatureDescriptor record(3.0f, 3.0f, 2.0f, 0.0f);
    record.allocVec(c.size);
    if (c.size > 0) record.vec[c.size - 1] = 5.0f;
    computeColorDesc(&image, &record);
    ASSERT_EQ(record.getSize(), c.expected);
    EXPECT_EQ(nonZeroEntries(record), std::vector<int>{0});
  }
}

}  // namespace
}  // namespace regdesc
