#include <regdesc/descriptors/color_lbp_codes.h>

#include <gtest/gtest.h>

#include <cmath>

#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

// Each neighbour below the centre clears its own bit; equal or above (or not a number)
// leaves it set. The centre is truncated first: 10.7 compares as 10.
TEST(LbpCode, OneBitPerNeighbour) {
  struct Case { const char* name; int dy, dx; float value; unsigned char code; };
  const Case cases[] = {
      {"uniform", 0, 0, 10.0f, 63},      {"left", 0, -2, 9.0f, 63 - 32},
      {"right", 0, 2, 9.0f, 63 - 16},    {"up_left", -2, -1, 9.0f, 63 - 8},
      {"up_right", -2, 1, 9.0f, 63 - 4}, {"down_left", 2, -1, 9.0f, 63 - 2},
      {"down_right", 2, 1, 9.0f, 63 - 1}, {"above_is_set", 0, -2, 11.0f, 63},
      {"not_a_number_is_set", 2, 1, NAN, 63}, {"truncated_centre", 0, 2, 10.2f, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent grey(5, 5, "float", 10.0f);
    grey.floatGray[2][2] = 10.7f;
    if (c.dy != 0 || c.dx != 0) grey.floatGray[2 + c.dy][2 + c.dx] = c.value;
    EXPECT_EQ(lbpCode(grey, 2, 2), c.code);
  }
}

TEST(ColorCode, FourLevelsPerChannel) {
  ImageContent colour(1, 3, "3uchar");
  test::fillColor(colour, [](int, int column) {
    return column == 0 ? test::Rgb{255, 0, 128} : column == 1 ? test::Rgb{0, 0, 0} : test::Rgb{63, 64, 191};
  });
  EXPECT_EQ(colorCode(colour, 0, 0), 114);  // 64 + 48 + 0 + 2
  EXPECT_EQ(colorCode(colour, 0, 1), 64);
  EXPECT_EQ(colorCode(colour, 0, 2), 64 + 0 + 4 + 2);
}

// A pixel's codes are computed once: later changes of the images are not seen.
TEST(ColorLbpCodeCache, ComputesEachPixelOnce) {
  ImageContent colour(5, 5, "3uchar");
  test::fillColor(colour, [](int, int) { return test::Rgb{255, 0, 128}; });
  ImageContent grey(5, 5, "float", 10.0f);
  ColorLbpCodeCache cache(colour, grey);
  unsigned char pattern = 0, code = 0;
  cache.codes(2, 2, pattern, code);
  EXPECT_EQ(pattern, 63);
  EXPECT_EQ(code, 114);
  grey.floatGray[2][0] = 0.0f;
  colour.ucharRed[2][2] = 0;
  cache.codes(2, 2, pattern, code);
  EXPECT_EQ(pattern, 63);
  EXPECT_EQ(code, 114);
}

}  // namespace
}  // namespace regdesc
