#include <regdesc/descriptors/color_sift.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <regdesc/testing/test_images.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {
namespace {

using test::fillColor;
using test::Rgb;

// Index of spatial cell (p, q) and colour bins (iY, iU, iV) in the 108-value vector.
int colorSiftIndex(int p, int q, int iY, int iU, int iV) {
  return (((p * color_sift_cells + q) * color_sift_levels + iV) * color_sift_levels + iU) *
             color_sift_levels + iY;
}

std::vector<float> describe(ImageContent& image, float x, float y, float s, float angle) {
  FeatureDescriptor record(x, y, s, 0.0f);
  record.setAngle(angle);
  computeColorSift(&image, &record);
  EXPECT_EQ(record.getSize(), color_sift_length);
  return std::vector<float>(record.vec, record.vec + color_sift_length);
}

// A sample at the window centre (p = q = 0.5) shares its weight equally among the four
// spatial cells; colour coordinates on a bin give that bin everything.
TEST(AddColorSample, CentreSampleSpreadsOverFourCells) {
  std::vector<float> hist(color_sift_length, 0.0f);
  AddColorSample(hist.data(), 1.0f, 2.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 3, 2);
  float total = 0;
  for (const float v : hist) total += v;
  EXPECT_EQ(total, 1.0f);
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 2; ++q) EXPECT_EQ(hist[colorSiftIndex(p, q, 1, 2, 0)], 0.25f);
}

// Shares outside the array are dropped: spatial -0.5 lands half in cell 0, half nowhere;
// a colour coordinate of 3 (white luma) lies beyond the last bin for both offsets.
TEST(AddColorSample, DropsSharesOutsideTheArray) {
  std::vector<float> hist(color_sift_length, 0.0f);
  AddColorSample(hist.data(), 0.0f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f, 0.0f, 3, 2);
  EXPECT_EQ(hist[colorSiftIndex(0, 0, 0, 0, 0)], 0.5f);
  float total = 0;
  for (const float v : hist) total += v;
  EXPECT_EQ(total, 0.5f);

  std::vector<float> white(color_sift_length, 0.0f);
  AddColorSample(white.data(), 3.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.0f, 0.0f, 3, 2);
  for (const float v : white) EXPECT_EQ(v, 0.0f);
  // Values that are not numbers or far outside add nothing and do not crash.
  AddColorSample(white.data(), NAN, 1.0f, 1.0f, 0.5f, 0.5f, 0, 0, 3, 2);
  AddColorSample(white.data(), 1.0f, 1.0f, 1.0f, 1e30f, 0.5f, 0, 0, 3, 2);
  for (const float v : white) EXPECT_EQ(v, 0.0f);
}

// A 1 x 1 black image: the only sample is the centre, Y = 0, U = V = 0.5, so 3U = 3V = 1.5
// put half into chroma bins 1 and 2 each, in all four cells: 16 equal entries.
TEST(ComputeColorSift, BlackCentrePixel) {
  ImageContent image(1, 1, "3uchar");
  fillColor(image, [](int, int) { return Rgb{0, 0, 0}; });
  const std::vector<float> vec = describe(image, 0.0f, 0.0f, 1.0f, 0.0f);
  int filled = 0;
  for (int p = 0; p < 2; ++p)
    for (int q = 0; q < 2; ++q)
      for (int iU = 1; iU < 3; ++iU)
        for (int iV = 1; iV < 3; ++iV) {
          EXPECT_EQ(vec[colorSiftIndex(p, q, 0, iU, iV)], 128.0f);  // 0.25 of a unit vector
          ++filled;
        }
  float total = 0;
  for (const float v : vec) total += v;
  EXPECT_EQ(total, 128.0f * filled);
}

TEST(ComputeColorSift, WhitePixelsAddNothing) {
  ImageContent image(9, 9, "3uchar");
  fillColor(image, [](int, int) { return Rgb{255, 255, 255}; });
  for (const float v : describe(image, 4.0f, 4.0f, 3.0f, 0.0f)) EXPECT_EQ(v, 0.0f);
}

TEST(ComputeColorSift, MarksTheColourBitKeepingRegionBits) {
  ImageContent image(5, 5, "3uchar");
  fillColor(image, test::patternColor);
  FeatureDescriptor record(2.0f, 2.0f, 2.0f, 0.0f);
  record.setType(static_cast<float>(DHESSIAN | 0x1 | DSIFT));
  computeColorSift(&image, &record);
  EXPECT_EQ(static_cast<unsigned>(record.getType()), DHESSIAN | DCOLOR);
}

// The left half dark red, the right half dark green: at angle 0 the cells along the orientation
// (p) separate the two colours; a quarter turn moves the split to the cells across (q).
TEST(ComputeColorSift, CellsFollowTheOrientation) {
  ImageContent image(21, 21, "3uchar");
  fillColor(image, [](int, int column) { return column < 10 ? Rgb{128, 0, 0} : Rgb{0, 128, 0}; });
  // Dark red has 3V = 2.25 (chroma bin 2 only); dark green 3V = 0.87 (bins 0 and 1).
  const auto cellRedness = [](const std::vector<float>& vec, int p, int q) {
    float red = 0;
    for (int iY = 0; iY < 3; ++iY)
      for (int iU = 0; iU < 3; ++iU) red += vec[colorSiftIndex(p, q, iY, iU, 2)];
    return red;
  };
  const std::vector<float> upright = describe(image, 10.0f, 10.0f, 8.0f, 0.0f);
  EXPECT_GT(cellRedness(upright, 0, 0), cellRedness(upright, 1, 0));
  EXPECT_GT(cellRedness(upright, 0, 1), cellRedness(upright, 1, 1));
  const std::vector<float> turned = describe(image, 10.0f, 10.0f, 8.0f, 1.5707964f);
  // At a quarter turn q runs along the columns: the red left half lies in q = 0, and
  // both cells along p see the same colours.
  EXPECT_GT(cellRedness(turned, 0, 0), cellRedness(turned, 0, 1));
  EXPECT_GT(cellRedness(turned, 1, 0), cellRedness(turned, 1, 1));
  EXPECT_EQ(cellRedness(turned, 0, 0), cellRedness(turned, 1, 0));
}

// 10000 marks "no angle": it is described at angle 0, not at sin(10000).
TEST(ComputeColorSift, AngleOutsideRangeCountsAsZero) {
  ImageContent image(15, 15, "3uchar");
  fillColor(image, test::patternColor);
  const std::vector<float> upright = describe(image, 7.0f, 7.0f, 5.0f, 0.0f);
  EXPECT_EQ(describe(image, 7.0f, 7.0f, 5.0f, angle_unset), upright);
  EXPECT_EQ(describe(image, 7.0f, 7.0f, 5.0f, NAN), upright);
  EXPECT_NE(describe(image, 7.0f, 7.0f, 5.0f, 3.0f), upright);
}

// Windows are clipped to the image; empty windows, centres outside and degenerate
// scales give a zero vector (checked for reads outside the image by the sanitizer build).
TEST(ComputeColorSift, BorderAndDegenerateRegions) {
  ImageContent image(12, 10, "3uchar");
  fillColor(image, test::patternColor);
  struct Case { const char* name; float x, y, s; bool zero; };
  const Case cases[] = {
      {"corner", 0.0f, 0.0f, 6.0f, false},     {"far_corner", 9.4f, 11.4f, 30.0f, false},
      {"s_below_half", 5.0f, 5.0f, 0.4f, true}, {"right_of_image", 10.0f, 5.0f, 4.0f, true},
      {"above_image", 5.0f, -1.6f, 4.0f, true}, {"huge_scale", 5.0f, 5.0f, 1e30f, false},
      {"nan_centre", NAN, 5.0f, 4.0f, true},    {"infinite_scale", 5.0f, 5.0f, INFINITY, true},
      {"nan_scale", 5.0f, 5.0f, NAN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> vec = describe(image, c.x, c.y, c.s, 0.0f);
    float total = 0;
    for (const float v : vec) {
      EXPECT_TRUE(std::isfinite(v));
      total += v;
    }
    EXPECT_EQ(total == 0.0f, c.zero);
  }
}

TEST(ComputeColorSift, GreyImageGivesZeroVector) {
  ImageContent image(5, 5, "uchar", 10.0f);
  FeatureDescriptor record(2.0f, 2.0f, 2.0f, 0.0f);
  computeColorSift(&image, &record);
  ASSERT_EQ(record.getSize(), color_sift_length);
  for (int i = 0; i < color_sift_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
}

}  // namespace
}  // namespace regdesc
