#include <regdesc/verification/correspondence.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace regdesc {
namespace {

// The ellipse E2 = A^-T E1 A^-1 that an affine map A makes of E1.
DescriptorRegion mappedEllipse(const DescriptorRegion& region, const double a[4]) {
  const double det = a[0] * a[3] - a[1] * a[2];
  const double inv[4] = {a[3] / det, -a[1] / det, -a[2] / det, a[0] / det};
  // E2 = inv^T E inv.
  const double e[4] = {region.a, region.b, region.b, region.c};
  double ei[4];
  ei[0] = e[0] * inv[0] + e[1] * inv[2], ei[1] = e[0] * inv[1] + e[1] * inv[3];
  ei[2] = e[2] * inv[0] + e[3] * inv[2], ei[3] = e[2] * inv[1] + e[3] * inv[3];
  DescriptorRegion mapped;
  mapped.a = inv[0] * ei[0] + inv[2] * ei[2];
  mapped.b = inv[0] * ei[1] + inv[2] * ei[3];
  mapped.c = inv[1] * ei[1] + inv[3] * ei[3];
  return mapped;
}

// The rotation R(rho) = E2^(1/2) A E1^(-1/2) between the normalised discs of an ellipse
// and its image under A (orthogonal when E2 = A^-T E1 A^-1 and det A > 0).
double discRotation(const DescriptorRegion& region1, const DescriptorRegion& region2, const double a[4]) {
  // Square roots through the eigen-decomposition of [a b; b c].
  auto root = [](const DescriptorRegion& r, double power, double out[4]) {
    const double mean = (r.a + r.c) / 2, half = std::hypot((r.a - r.c) / 2, r.b);
    const double t = 0.5 * std::atan2(2 * r.b, r.a - r.c), ct = std::cos(t), st = std::sin(t);
    const double pl = std::pow(mean + half, power), ps = std::pow(mean - half, power);
    out[0] = pl * ct * ct + ps * st * st, out[1] = out[2] = (pl - ps) * ct * st, out[3] = pl * st * st + ps * ct * ct;
  };
  double s2[4], s1[4];
  root(region2, 0.5, s2);
  root(region1, -0.5, s1);
  // First column of S2 A S1.
  const double c0 = a[0] * s1[0] + a[1] * s1[2], c1 = a[2] * s1[0] + a[3] * s1[2];
  return std::atan2(s2[2] * c0 + s2[3] * c1, s2[0] * c0 + s2[1] * c1);
}

// An affine map of positive determinant carries an ellipse and its orientation across;
// the map recovered from the two oriented ellipses is the map itself, for any starting
// ellipse and orientation (the angles may carry a common offset of pi).
TEST(LocalAffineMap, RecoversTheMapBetweenOrientedEllipses) {
  struct Case {
    const char* name;
    double a[4];
    DescriptorRegion region;
    double angle;
  };
  const Case cases[] = {
      {"rotation_and_scale", {1.2 * std::cos(0.7), -1.2 * std::sin(0.7), 1.2 * std::sin(0.7), 1.2 * std::cos(0.7)},
       {0, 0, 0.01, 0, 0.01}, 0.3},
      {"shear", {1, 0.6, 0, 1}, {0, 0, 0.02, 0.005, 0.01}, -1.2},
      {"anisotropic", {2.0, 0, 0, 0.5}, {0, 0, 0.04, -0.01, 0.02}, 2.5},
      {"general", {0.8, -0.3, 0.4, 1.5}, {0, 0, 0.03, 0.01, 0.015}, 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DescriptorRegion region2 = mappedEllipse(c.region, c.a);
    const double angle2 = c.angle + discRotation(c.region, region2, c.a);
    for (double offset : {0.0, std::numbers::pi}) {
      double map[4];
      ASSERT_TRUE(localAffineMap(c.region, c.angle + offset, region2, angle2 + offset, map));
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(map[k], c.a[k], 1e-9) << k;
    }
  }
}

// Circles of radius r1 and r2 at angles t1 and t2: a similarity of scale r2 / r1 turning
// by t2 - t1.
TEST(LocalAffineMap, CirclesGiveASimilarity) {
  const DescriptorRegion circle1{0, 0, 1 / 16.0, 0, 1 / 16.0};  // radius 4
  const DescriptorRegion circle2{0, 0, 1 / 64.0, 0, 1 / 64.0};  // radius 8
  double map[4];
  ASSERT_TRUE(localAffineMap(circle1, 0.25, circle2, 1.25, map));
  EXPECT_NEAR(map[0], 2 * std::cos(1.0), 1e-12);
  EXPECT_NEAR(map[1], -2 * std::sin(1.0), 1e-12);
  EXPECT_NEAR(map[2], 2 * std::sin(1.0), 1e-12);
  EXPECT_NEAR(map[3], 2 * std::cos(1.0), 1e-12);
}

TEST(LocalAffineMap, RefusesImproperEllipses) {
  const DescriptorRegion good{0, 0, 0.01, 0, 0.01};
  const DescriptorRegion improper[] = {{0, 0, 0, 0, 0}, {0, 0, 0.01, 0.02, 0.01}, {0, 0, -1, 0, -1},
                                       {0, 0, NAN, 0, 0.01}};
  double map[4];
  for (const DescriptorRegion& bad : improper) {
    EXPECT_FALSE(localAffineMap(bad, 0, good, 0, map));
    EXPECT_FALSE(localAffineMap(good, 0, bad, 0, map));
  }
  EXPECT_FALSE(localAffineMap(good, INFINITY, good, 0, map));
}

class MakeCorrespondencesTest : public testing::Test {
 protected:
  void SetUp() override {
    set1.regions = {{10, 20, 0.01, 0, 0.01}, {30, 40, 0.01, 0, 0.01}};
    set2.regions = {{11, 21, 0.04, 0, 0.04}, {31, 41, 0, 0, 0}};  // the second is no ellipse
  }
  DescriptorSet set1, set2;
};

TEST_F(MakeCorrespondencesTest, TakesCentresMapsAndDistanceRatios) {
  const std::vector<DescriptorMatch> matches = {{0, 0, 2, 4}, {1, 1, 3, no_second_distance}, {1, 0, 0, 0}};
  std::vector<Correspondence> correspondences;
  std::string message;
  ASSERT_TRUE(makeCorrespondences(set1, {0.5f, 0}, set2, {0.5f, 0}, matches, correspondences, message));
  ASSERT_EQ(correspondences.size(), 3u);
  EXPECT_EQ(correspondences[0].x1, 10);
  EXPECT_EQ(correspondences[0].y2, 21);
  EXPECT_TRUE(correspondences[0].hasAffine);
  EXPECT_NEAR(correspondences[0].a11, 0.5, 1e-12);  // radius 10 -> 5, same angle
  EXPECT_NEAR(correspondences[0].a12, 0, 1e-12);
  EXPECT_EQ(correspondences[0].order, 0.5);
  EXPECT_FALSE(correspondences[1].hasAffine);  // improper ellipse in image 2
  EXPECT_EQ(correspondences[1].order, 3);       // no second neighbour: the distance
  EXPECT_EQ(correspondences[2].order, 0);       // 0 / 0

  // Without angle files the maps are unknown.
  ASSERT_TRUE(makeCorrespondences(set1, {}, set2, {}, matches, correspondences, message));
  EXPECT_FALSE(correspondences[0].hasAffine);
}

TEST_F(MakeCorrespondencesTest, RefusesIndicesAndAngleListsThatDoNotFit) {
  std::vector<Correspondence> correspondences;
  std::string message;
  EXPECT_FALSE(makeCorrespondences(set1, {}, set2, {}, {{2, 0, 1, 2}}, correspondences, message));
  EXPECT_EQ(message, "match 2 0 is out of range (2 and 2 descriptors)");
  EXPECT_FALSE(makeCorrespondences(set1, {0.1f}, set2, {}, {{0, 0, 1, 2}}, correspondences, message));
  EXPECT_EQ(message, "angle file 1 holds 1 angles for 2 descriptors");
  EXPECT_TRUE(correspondences.empty());
}

}  // namespace
}  // namespace regdesc
