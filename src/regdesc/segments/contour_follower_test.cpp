/*
 * Exercises followContour and getAngles on small hand-made gradient images. Most walk tests draw
 * edge pixels into a GradientFixture, copy them into its out image with markEdges, and then walk
 * from a chosen start. The out image serves as the `edges` argument, so it must be marked before
 * the walk, and what is left in it afterwards shows which pixels were visited. The getAngles test
 * carries the best-candidate variables from one call to the next, as a walk does, so the order of
 * its calls matters.
 */
#include <regdesc/segments/contour_follower.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <regdesc/testing/gradient_fixture.h>

namespace regdesc {
namespace {

constexpr float pi_f = 3.14159265f;

// Marks the fixture's edge pixels (non-zero magnitude) in its out image.
void markEdges(test::GradientFixture& f) {
  // The planes are contiguous, so row pointer 0 indexed up to size reaches every pixel of the
  // image.
  for (unsigned i = 0; i < f.mag.size; ++i)
    f.out.floatGray[0][i] = f.mag.floatGray[0][i] != 0.0f ? 255.0f : 0.0f;
}

// The line covers rows 3 to 14 of column 5, so 14 - 3 + 1 = 12 points are expected, ordered from
// the start pixel downwards.
TEST(FollowContour, FollowsALineInOrderAndClearsIt) {
  test::GradientFixture f(20, 20);
  f.vertical(5, 3, 14, 10.0f);
  markEdges(f);
  Segment seg;
  followContour(&f.dx, &f.dy, &f.out, &f.mag, &f.ori, 5, 3, 0.0f, &seg);
  ASSERT_EQ(seg.pointCount(), 12);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(seg.xs[i], 5);
    EXPECT_EQ(seg.ys[i], 3 + i);
    EXPECT_EQ(seg.mags[i], 10.0f);
  }
  // Visited pixels are set to 0. The line held the only candidates, so the whole working copy must
  // now be empty.
  for (unsigned i = 0; i < f.out.size; ++i) EXPECT_EQ(f.out.floatGray[0][i], 0.0f);
}

TEST(FollowContour, RunsAcrossPlusMinusPiWithoutABreak) {
  // Orientation 3.04, 3.05, ... 3.24 past pi, stored by the image as values near -pi.
  test::GradientFixture f(10, 30);
  // Steps of 0.01 stay far below the 0.5 limit. The angle passes pi between x = 12 (3.14) and x =
  // 13 (3.15).
  for (int x = 2; x <= 22; ++x) {
    const float a = 3.04f + 0.01f * static_cast<float>(x - 2);
    f.set(x, 5, 10.0f, std::cos(a), std::sin(a));
  }
  // Checks the premise: 3.24 is stored as 3.24 - 2 pi, about -3.04. Without that jump in the
  // stored values the test would not reach the unwrapping.
  EXPECT_LT(f.ori.floatGray[5][22], -3.0f);
  markEdges(f);
  Segment seg;
  followContour(&f.dx, &f.dy, &f.out, &f.mag, &f.ori, 2, 5, f.ori.floatGray[5][2], &seg);
  ASSERT_EQ(seg.pointCount(), 21);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(seg.xs[i], 2 + i);
    EXPECT_NEAR(seg.angles[i], 3.04f + 0.01f * static_cast<float>(i), 1e-4f) << i;
  }
  // The chain's last angle stays near 3.24 instead of falling back to the stored -3.04.
  EXPECT_GT(seg.angles.back(), pi_f);
}

TEST(FollowContour, EndsWhereNoNeighbourIsWithinHalfARadian) {
  // A vertical run, then a horizontal run turning by pi / 2 at a diagonal step.
  test::GradientFixture f(20, 20);
  f.vertical(5, 2, 8, 10.0f);
  f.horizontal(9, 6, 12, 10.0f);
  markEdges(f);
  Segment seg;
  // The walk takes rows 2 to 8, which is 7 points. From (5, 8) the only pixel left in reach is the
  // diagonal (6, 9), about 1.57 rad off and so beyond 0.5.
  followContour(&f.dx, &f.dy, &f.out, &f.mag, &f.ori, 5, 2, 0.0f, &seg);
  EXPECT_EQ(seg.pointCount(), 7);
  // A pixel that was looked at but refused keeps its value, so it can still start a chain of its
  // own.
  EXPECT_EQ(f.out.floatGray[9][6], 255.0f);
}

TEST(FollowContour, PrefersADirectNeighbourWithinReachToACloserDiagonalOne) {
  test::GradientFixture f(10, 10);
  f.set(4, 4, 10.0f, 1.0f, 0.0f);
  f.set(5, 4, 10.0f, std::cos(0.4f), std::sin(0.4f));  // direct, 0.4 rad off
  f.set(5, 5, 10.0f, 1.0f, 0.0f);                      // diagonal, 0 rad off
  markEdges(f);
  Segment seg;
  followContour(&f.dx, &f.dy, &f.out, &f.mag, &f.ori, 4, 4, 0.0f, &seg);
  // Only the second point is under test, so the length of the rest of the chain is left open.
  ASSERT_GE(seg.pointCount(), 2);
  EXPECT_EQ(seg.xs[1], 5);
  EXPECT_EQ(seg.ys[1], 4);
  EXPECT_NEAR(seg.angles[1], 0.4f, 1e-6f);
}

TEST(FollowContour, FollowsAMillionPixelChainWithoutRecursion) {
  // Every pixel is an edge of orientation 0: the walk snakes row by row through the
  // whole image, one chain of width x height points.
  const unsigned side = 1000;
  ImageContent edges(side, side, "float", 255.0f);
  ImageContent mag(side, side, "float", 1.0f);
  ImageContent ori(side, side, "float", 0.0f);
  Segment seg;
  // dx and dy may be null because the walk does not read them.
  followContour(nullptr, nullptr, &edges, &mag, &ori, 0, 0, 0.0f, &seg);
  ASSERT_EQ(seg.pointCount(), static_cast<int>(side * side));
  // Row 0 fills indices 0 to 999 and ends at x = 999. Index 1000 is the step down to (999, 1), and
  // the way back ends at index 1999 with x = 0.
  EXPECT_EQ(seg.xs[side - 1], static_cast<int>(side - 1));
  EXPECT_EQ(seg.xs[side], static_cast<int>(side - 1));
  EXPECT_EQ(seg.ys[side], 1);
  EXPECT_EQ(seg.xs[2 * side - 1], 0);
}

TEST(FollowContour, ImagesOfDifferentSizesChangeNothing) {
  test::GradientFixture f(10, 10);
  // The constructor takes rows before columns, so this image has one row fewer than the fixture's.
  ImageContent smaller(9, 10, "float", 255.0f);
  Segment seg;
  testing::internal::CaptureStdout();
  followContour(&f.dx, &f.dy, &smaller, &f.mag, &f.ori, 4, 4, 0.0f, &seg);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "followContour: needs float images of the same size\n");
  // Columns run from 0 to 9, so x = 10 is the first one outside. The same seg is used again, and
  // its count of 0 covers both calls.
  followContour(&f.dx, &f.dy, &f.out, &f.mag, &f.ori, 10, 4, 0.0f, &seg);  // start outside
  EXPECT_EQ(seg.pointCount(), 0);
  EXPECT_EQ(smaller.floatGray[4][4], 255.0f);
}

TEST(GetAngles, UnwrapsNextToTheMeanAndKeepsTheEarlierOfEqualCandidates) {
  ImageContent edges(3, 3, "float", 255.0f);
  ImageContent ori(3, 3, "float", 0.0f);
  ori.floatGray[1][0] = -3.0f;
  ori.floatGray[1][2] = 3.0f + 0.2f;  // wraps: it lies further from a mean of 3.0
  // A starting difference of 1000 lets the first valid candidate win.
  float bestAngle = 0, bestDiff = 1000;
  int bestX = -1, bestY = -1;
  getAngles(nullptr, nullptr, &ori, &edges, 3.0f, bestAngle, bestDiff, 0, 1, bestX, bestY, 0.5f);
  EXPECT_EQ(bestX, 0);
  EXPECT_NEAR(bestAngle, 2 * 3.14159265f - 3.0f, 1e-5f);  // -3 unwrapped to about 3.28
  EXPECT_NEAR(bestDiff, 2 * 3.14159265f - 6.0f, 1e-5f);
  // 3.2 is 0.2 away from the mean, less than the 0.283 held so far, so this candidate replaces the
  // first.
  getAngles(nullptr, nullptr, &ori, &edges, 3.0f, bestAngle, bestDiff, 2, 1, bestX, bestY, 0.5f);
  EXPECT_EQ(bestX, 2);
  EXPECT_FLOAT_EQ(bestAngle, 3.2f);
  // Outside the image, or no longer an edge: nothing happens.
  edges.floatGray[0][0] = 0.0f;
  // The orientation at (0, 0) equals the mean of 0 and would beat the held difference of 0.2, so
  // only its cleared edge value keeps it out.
  for (const auto& p : {std::pair{0, 0}, std::pair{-1, 1}, std::pair{1, 3}})
    getAngles(nullptr, nullptr, &ori, &edges, 0.0f, bestAngle, bestDiff, p.first, p.second,
              bestX, bestY, 0.5f);
  EXPECT_EQ(bestX, 2);
  ImageContent wider(3, 4, "float", 0.0f);
  testing::internal::CaptureStdout();
  // Pixel (1, 1) would match the mean exactly, so an unchanged bestX shows that the size check
  // comes before the comparison.
  getAngles(nullptr, nullptr, &wider, &edges, 0.0f, bestAngle, bestDiff, 1, 1, bestX, bestY, 0.5f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "getAngles: needs float images of the same size\n");
  EXPECT_EQ(bestX, 2);
}

}  // namespace
}  // namespace regdesc
