/*
 * Checks the empty state of a contour segment and what copy merges into a segment that already has
 * points.
 */
#include <regdesc/segments/segment.h>

#include <gtest/gtest.h>

namespace regdesc {
namespace {

TEST(Segment, StartsEmpty) {
  Segment s;
  EXPECT_EQ(s.pointCount(), 0);
  EXPECT_EQ(s.scale, 0.0f);
  EXPECT_EQ(s.angle, 0.0f);
  EXPECT_EQ(s.cx, 0);
  EXPECT_EQ(s.strong, 0);
  EXPECT_TRUE(s.pieces.empty());
}

TEST(SegmentCopy, InsertsOtherPointsInFrontAndTakesItsSummary) {
  Segment other;
  other.addPoint(1, 2, 0.5f, 3.0f);
  other.addPoint(4, 5, 0.6f, 7.0f);
  other.angle = 1.25f;
  other.cx = 9;
  other.cy = 8;
  // Scale and strong differ from the values in s, so the checks below show that copy leaves both
  // alone.
  other.scale = 4.0f;
  other.strong = 1;

  Segment s;
  s.addPoint(10, 11, 0.1f, 1.0f);
  s.scale = 2.0f;
  s.copy(&other);
  EXPECT_EQ(s.xs, (std::vector<int>{1, 4, 10}));
  EXPECT_EQ(s.ys, (std::vector<int>{2, 5, 11}));
  EXPECT_EQ(s.angles, (std::vector<float>{0.5f, 0.6f, 0.1f}));
  EXPECT_EQ(s.mags, (std::vector<float>{3.0f, 7.0f, 1.0f}));
  EXPECT_EQ(s.angle, 1.25f);
  EXPECT_EQ(s.cx, 9);
  EXPECT_EQ(s.cy, 8);
  EXPECT_EQ(s.scale, 2.0f);
  EXPECT_EQ(s.strong, 0);

  // Source and target are the same vectors here, so growing them must not lose the points still to
  // be read.
  s.copy(&s);  // copying itself doubles its points
  EXPECT_EQ(s.xs, (std::vector<int>{1, 4, 10, 1, 4, 10}));
  EXPECT_EQ(s.mags.size(), 6u);
}

}  // namespace
}  // namespace regdesc
