/*
 * Checks the summary of a contour piece on short straight chains whose direction, centre and
 * covariance can be worked out by hand, and the cases that are refused. Each test builds fresh
 * segments with addPoint, since a successful histAngle rewrites the points relative to their
 * centre.
 */
#include <regdesc/segments/segment_summary.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

constexpr float pi_f = 3.1415927f;

TEST(HistAngle, HorizontalChainOfTwentyOnePoints) {
  Segment seg;
  for (int x = 10; x <= 30; ++x) seg.addPoint(x, 7, pi_f / 2, 1.0f);
  ASSERT_TRUE(histAngle(&seg, 20));
  EXPECT_NEAR(seg.angle, pi_f / 2, 1e-6f);
  EXPECT_EQ(seg.cx, 20);
  EXPECT_EQ(seg.cy, 7);
  for (int i = 0; i <= 20; ++i) {
    EXPECT_EQ(seg.xs[i], i - 10);
    EXPECT_EQ(seg.ys[i], 0);
  }
  // The squares of -10 to 10 sum to 770, so the variance is 36.67 and the scale 2 * 6.055 = 12.11.
  EXPECT_NEAR(seg.scale, 2 * std::sqrt(770.0 / 21.0), 1e-5);
  EXPECT_NEAR(seg.scale, 12.11f, 0.005f);
}

TEST(HistAngle, CentreIsTruncatedAndScaleFollowsTheCovariance) {
  Segment seg;
  for (int y = 5; y <= 34; ++y) seg.addPoint(10, y, 0.0f, 3.0f);
  ASSERT_TRUE(histAngle(&seg, 20));
  // Offsets from the truncated centre run from -14 to 15, and their squares sum to 1015 + 1240 =
  // 2255.
  EXPECT_EQ(seg.cy, 19);  // mean 19.5
  EXPECT_EQ(seg.angle, 0.0f);
  EXPECT_NEAR(seg.scale, 2 * std::sqrt(2255.0 / 30.0), 1e-5);
}

TEST(HistAngle, AnglesAreWrappedIntoOneTurnBeforeVoting) {
  Segment below, above;
  for (int i = 0; i < 5; ++i) {
    below.addPoint(i, 0, -0.1f, 1.0f);
    above.addPoint(i, 0, 2 * pi_f - 0.1f, 1.0f);
  }
  ASSERT_TRUE(histAngle(&below, 20));
  ASSERT_TRUE(histAngle(&above, 20));
  for (int b = 0; b < segment_hist_bins; ++b) EXPECT_NEAR(below.hist[b], above.hist[b], 1e-5f) << b;
  // Position 11.81 gives bin 0 about 0.81 * 5 = 4.05 votes and bin 11 about 0.95.
  EXPECT_GT(below.hist[0], 3.5f);  // 2 pi - 0.1 lies 0.19 bins below bin 0
  EXPECT_GT(below.hist[11], 0.5f);
  EXPECT_NEAR(below.angles[0], 2 * pi_f - 0.1f, 1e-6f);
  EXPECT_NEAR(below.angle, above.angle, 1e-5f);
  EXPECT_LT(below.angle, 0.0f);  // the dominant direction lies in (-pi, pi]
}

TEST(HistAngle, DirectionAtPiTurnsToMinusPi) {
  // pi as float lies above pi: the dominant direction is brought down by a full turn.
  Segment seg;
  for (int i = 0; i < 5; ++i) seg.addPoint(i, 0, pi_f, 1.0f);
  ASSERT_TRUE(histAngle(&seg, 20));
  EXPECT_EQ(seg.angle, -pi_f);
}

TEST(HistAngle, PieceWithoutPositiveVotesCannotBeSummarised) {
  Segment empty;
  EXPECT_FALSE(histAngle(&empty, 20));
  Segment flat;
  for (int i = 0; i < 4; ++i) flat.addPoint(5 + i, 6, 1.0f, 0.0f);
  // No bin rises above 0, so the function returns before it writes anything.
  EXPECT_FALSE(histAngle(&flat, 20));
  EXPECT_EQ(flat.xs[0], 5);  // unchanged
  EXPECT_EQ(flat.cx, 0);
  EXPECT_FALSE(histAngle(nullptr, 20));
}

}  // namespace
}  // namespace regdesc
