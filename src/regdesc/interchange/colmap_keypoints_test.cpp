#include <regdesc/interchange/colmap_keypoints.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace regdesc {
namespace {

constexpr double pi = 3.14159265358979323846;

// The conventions, on regions whose frames are known exactly: COLMAP's centre is ours
// plus half a pixel; a circle of radius r at angle t is COLMAP's similarity frame of
// scale r and orientation t; an ellipse's frame maps the unit circle onto it.
TEST(ColmapKeypoint, StatesItsConventions) {
  struct Case {
    const char* name;
    RegionEllipse region;
    float angle;
    ColmapKeypoint expected;
  };
  const Case cases[] = {
      {"circle_radius_4", ellipseRegion(10, 20, 1.0 / 16, 0, 1.0 / 16), 0.0f, {10.5f, 20.5f, 4, 0, 0, 4}},
      {"no_angle_is_upright", ellipseRegion(0, 0, 1.0 / 16, 0, 1.0 / 16), 10000.0f, {0.5f, 0.5f, 4, 0, 0, 4}},
      {"quarter_turn", ellipseRegion(3, 4, 1.0 / 4, 0, 1.0 / 4), static_cast<float>(pi / 2),
       {3.5f, 4.5f, 0, -2, 2, 0}},
      // Semi-axes 5 along x and 10 along y.
      {"axis_aligned_ellipse", ellipseRegion(7, 8, 1.0 / 25, 0, 1.0 / 100), 0.0f, {7.5f, 8.5f, 5, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColmapKeypoint k;
    ASSERT_TRUE(colmapKeypoint(c.region, c.angle, k));
    EXPECT_EQ(k.x, c.expected.x);
    EXPECT_EQ(k.y, c.expected.y);
    EXPECT_NEAR(k.a11, c.expected.a11, 1e-6);
    EXPECT_NEAR(k.a12, c.expected.a12, 1e-6);
    EXPECT_NEAR(k.a21, c.expected.a21, 1e-6);
    EXPECT_NEAR(k.a22, c.expected.a22, 1e-6);
  }
  const ColmapKeypoint similarity = colmapSimilarityKeypoint(1.5f, 2.5f, 3.0f, 0.0f);
  EXPECT_EQ(similarity.a11, 3.0f);
  EXPECT_EQ(similarity.a22, 3.0f);
  EXPECT_EQ(similarity.a12, 0.0f);
}

// Region -> keypoint -> region gives the ellipse and the angle back up to float
// rounding, for skewed ellipses at every angle; and the frame's ellipse is the region's.
TEST(ColmapKeypoint, RoundTripKeepsEllipseAndAngle) {
  std::mt19937 random(30);
  std::uniform_real_distribution<double> axis(1.0, 40.0), turn(-pi, pi);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const double l1 = axis(random), l2 = axis(random), phi = turn(random);
    // E = Q diag(1/l1^2, 1/l2^2) Q^T.
    const double c = std::cos(phi), s = std::sin(phi);
    const double e1 = 1 / (l1 * l1), e2 = 1 / (l2 * l2);
    const RegionEllipse region = ellipseRegion(100.25f, 50.75f, c * c * e1 + s * s * e2, c * s * (e1 - e2),
                                               s * s * e1 + c * c * e2);
    const float angle = static_cast<float>(turn(random));
    ColmapKeypoint k;
    ASSERT_TRUE(colmapKeypoint(region, angle, k));
    RegionEllipse back;
    float backAngle = 0;
    ASSERT_TRUE(colmapKeypointRegion(k, back, backAngle));
    EXPECT_EQ(back.x, region.x);
    EXPECT_EQ(back.y, region.y);
    const double size = std::max(std::fabs(region.a), std::fabs(region.c));
    EXPECT_NEAR(back.a, region.a, 2e-6 * size);
    EXPECT_NEAR(back.b, region.b, 2e-6 * size);
    EXPECT_NEAR(back.c, region.c, 2e-6 * size);
    EXPECT_NEAR(std::remainder(static_cast<double>(backAngle) - angle, 2 * pi), 0.0, 1e-5);
    EXPECT_NEAR(back.s, region.s, 1e-5 * region.s);
  }
}

TEST(ColmapKeypoint, RefusesWhatIsNoEllipse) {
  ColmapKeypoint k;
  EXPECT_FALSE(colmapKeypoint(ellipseRegion(0, 0, 1, 2, 1), 0.0f, k));    // not positive definite
  EXPECT_FALSE(colmapKeypoint(ellipseRegion(0, 0, 1, 1, 1), 0.0f, k));    // degenerate
  EXPECT_FALSE(colmapKeypoint(ellipseRegion(0, 0, -1, 0, -1), 0.0f, k));  // negative definite
  EXPECT_FALSE(colmapKeypoint(ellipseRegion(0, 0, 1, 0, 1), NAN, k));
  RegionEllipse region;
  float angle = 0;
  const ColmapKeypoint reflection{0, 0, 1, 0, 0, -1};
  const ColmapKeypoint singular{0, 0, 1, 2, 2, 4};
  EXPECT_FALSE(colmapKeypointRegion(reflection, region, angle));
  EXPECT_FALSE(colmapKeypointRegion(singular, region, angle));
}

}  // namespace
}  // namespace regdesc
