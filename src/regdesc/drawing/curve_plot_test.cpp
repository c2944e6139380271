#include <regdesc/drawing/curve_plot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include <regdesc/drawing/drawing_test_util.h>

// The chart's text goes through fontconfig, whose process-wide caches are never
// released: not a leak of ours, so the leak checker of sanitizer builds skips them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace regdesc {
namespace {

TEST(DrawCurves, ChartOfTheRequestedSizeWithEveryCurve) {
  RegionEvaluation evaluation;
  const char* names[] = {"threshold", "nearest_neighbour", "distance_ratio"};
  for (int c = 0; c < 3; ++c) {
    MatchingCurve curve;
    curve.name = names[c];
    // Straight lines to (0.2 c + 0.2, 0.8): distinct slopes.
    for (int k = 1; k <= 10; ++k) {
      CurvePoint p;
      p.oneMinusPrecision = (0.2 * c + 0.2) * k / 10;
      p.recall = 0.8 * k / 10;
      curve.points.push_back(p);
    }
    evaluation.curves.push_back(curve);
  }
  Picture picture;
  std::string error;
  CurvePlotOptions options;
  options.width = 400;
  options.height = 300;
  ASSERT_TRUE(drawCurves(evaluation, options, picture, error)) << error;
  const auto decoded = decodePng(picture.bytes);
  ASSERT_EQ(decoded->width, 400u);
  ASSERT_EQ(decoded->height, 300u);
  // Every curve's colour appears along its line.
  for (std::size_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(names[c]);
    const Colour want = curveColour(c);
    int found = 0;
    for (unsigned y = 0; y < decoded->height; ++y)
      for (unsigned x = 0; x < decoded->width; ++x) {
        const Rgb p = pixel(*decoded, x, y);
        if (std::abs(p.red - static_cast<int>(want.red * 255)) < 8 &&
            std::abs(p.green - static_cast<int>(want.green * 255)) < 8 &&
            std::abs(p.blue - static_cast<int>(want.blue * 255)) < 8)
          ++found;
      }
    EXPECT_GT(found, 100);
  }
  // The corner outside the plotting area stays white.
  const Rgb corner = pixel(*decoded, 399, 0);
  EXPECT_EQ(corner.red, 255);
  EXPECT_EQ(corner.blue, 255);
}

TEST(DrawCurves, RefusesEvaluationsWithoutCurvesAndTinyCharts) {
  Picture picture;
  std::string error;
  EXPECT_FALSE(drawCurves(RegionEvaluation{}, {}, picture, error));
  EXPECT_EQ(error, "the evaluation has no descriptor curves to draw");
  RegionEvaluation evaluation;
  evaluation.curves.resize(1);
  CurvePlotOptions tiny;
  tiny.width = 100;
  EXPECT_FALSE(drawCurves(evaluation, tiny, picture, error));
  EXPECT_EQ(error, "a chart needs at least 200 x 150 pixels");
}

}  // namespace
}  // namespace regdesc
