/*
 * Checks both pixel conversions against values worked out by hand from their formulas. The results
 * come back through reference arguments, so the tests pass locals and compare them one by one.
 * Where cases sit in a table, SCOPED_TRACE adds the case name to a failure. The YUV inputs run
 * from 0 to 1 and the HSV inputs from 0 to 255, so a case cannot move between the tables unscaled.
 */
#include <regdesc/descriptors/color_spaces.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

// The chroma weights cancel for equal inputs, -0.1687 - 0.3313 + 0.5 = 0, which leaves only the
// 0.5 offset.
TEST(RgbToYuv, WhiteHasFullLumaAndCentredChroma) {
  float y, u, v;
  rgb_to_yuv(1.0f, 1.0f, 1.0f, y, u, v);
  EXPECT_NEAR(y, 1.0f, 1e-6f);
  EXPECT_NEAR(u, 0.5f, 1e-6f);
  EXPECT_NEAR(v, 0.5f, 1e-6f);
}

TEST(RgbToYuv, BlackAndPrimaries) {
  struct Case { const char* name; float r, g, b, y, u, v; };
  const Case cases[] = {
      {"black", 0, 0, 0, 0.0f, 0.5f, 0.5f},
      {"red", 1, 0, 0, 0.299f, 0.5f - 0.1687f, 1.0f},
      {"green", 0, 1, 0, 0.587f, 0.5f - 0.3313f, 0.5f - 0.4187f},
      {"blue", 0, 0, 1, 0.114f, 1.0f, 0.5f - 0.0813f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float y, u, v;
    rgb_to_yuv(c.r, c.g, c.b, y, u, v);
    EXPECT_NEAR(y, c.y, 1e-6f);
    EXPECT_NEAR(u, c.u, 1e-6f);
    EXPECT_NEAR(v, c.v, 1e-6f);
  }
}

// Hue may be negative: for (200, 0, 100) red is largest and the spread is 200, so h = (0 - 100) /
// 200 = -0.5.
TEST(RgbToHsv, HueSaturationValue) {
  struct Case { const char* name; float r, g, b, h, s, v; };
  const Case cases[] = {
      {"red", 255, 0, 0, 0.0f, 1.0f, 1.0f},
      {"green", 0, 255, 0, 0.0f, 1.0f, 1.0f},   // no sector offset
      {"blue", 0, 0, 255, 0.0f, 1.0f, 1.0f},
      {"orange", 255, 128, 0, 128.0f / 255.0f, 1.0f, 1.0f},
      {"magenta_ish", 200, 0, 100, -0.5f, 1.0f, 200.0f / 255.0f},
      {"cyan_ish", 0, 100, 200, -0.5f, 1.0f, 200.0f / 255.0f},
      {"dim_green", 50, 100, 0, -0.5f, 1.0f, 100.0f / 255.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float h, s, v;
    rgb_to_hsv(c.r, c.g, c.b, h, s, v);
    EXPECT_FLOAT_EQ(h, c.h);
    EXPECT_FLOAT_EQ(s, c.s);
    EXPECT_FLOAT_EQ(v, c.v);
  }
}

// 0 / 0 would give a hue (grey) or saturation (black) that is not a number.
TEST(RgbToHsv, GreyAndBlackAreFinite) {
  // Starting from -1, which no check expects, exposes an output that is never written.
  float h = -1, s = -1, v = -1;
  rgb_to_hsv(100, 100, 100, h, s, v);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_FLOAT_EQ(v, 100.0f / 255.0f);
  rgb_to_hsv(0, 0, 0, h, s, v);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace regdesc
