#include <regdesc/evaluation/homography.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace regdesc {
namespace {

Homography matrix(double h00, double h01, double h02, double h10, double h11, double h12,
                  double h20, double h21, double h22) {
  Homography m;
  const double values[9] = {h00, h01, h02, h10, h11, h12, h20, h21, h22};
  for (int k = 0; k < 9; ++k) m.h[k / 3][k % 3] = values[k];
  return m;
}

double quadratic(const EllipseRegion& e, double px, double py) {
  const double u = px - e.x, v = py - e.y;
  return e.a * u * u + 2 * e.b * u * v + e.c * v * v;
}

TEST(MapEllipse, AffineMapsCarryTheBoundaryExactly) {
  const double t = 0.7;
  struct Case {
    const char* name;
    Homography h;
  };
  const Case cases[] = {
      {"scaling", matrix(2, 0, 0, 0, 2, 0, 0, 0, 1)},
      {"rotation_and_shift",
       matrix(std::cos(t), -std::sin(t), 40, std::sin(t), std::cos(t), -5, 0, 0, 1)},
      {"shear", matrix(1, 0.6, 0, 0, 1, 0, 0, 0, 1)},
      {"anisotropic_scaled_overall", matrix(3, 0, 6, 0, 1.5, 3, 0, 0, 3)},
  };
  const EllipseRegion region{50, 60, 0.01, 0.004, 0.02};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EllipseRegion mapped;
    ASSERT_TRUE(mapEllipse(c.h, region, mapped));
    // Boundary points of the region map onto the boundary of the mapped ellipse.
    for (int k = 0; k < 12; ++k) {
      const double angle = k * std::numbers::pi / 6;
      // Point on the region's boundary in direction angle.
      const double dx = std::cos(angle), dy = std::sin(angle);
      const double rho = 1 / std::sqrt(quadratic(region, region.x + dx, region.y + dy));
      double px = 0, py = 0;
      ASSERT_TRUE(mapPoint(c.h, region.x + rho * dx, region.y + rho * dy, px, py));
      EXPECT_NEAR(quadratic(mapped, px, py), 1, 1e-12);
    }
  }
}

TEST(MapEllipse, HandWorkedScalingAndRotation) {
  // Scaling by 2: a circle of radius 5 becomes one of radius 10 around the doubled centre.
  EllipseRegion mapped;
  ASSERT_TRUE(mapEllipse(matrix(2, 0, 0, 0, 2, 0, 0, 0, 1), {3, 4, 0.04, 0, 0.04}, mapped));
  EXPECT_DOUBLE_EQ(mapped.x, 6);
  EXPECT_DOUBLE_EQ(mapped.y, 8);
  EXPECT_DOUBLE_EQ(mapped.a, 0.01);
  EXPECT_DOUBLE_EQ(mapped.b, 0);
  EXPECT_DOUBLE_EQ(mapped.c, 0.01);
  // A quarter turn swaps the axes: semi-axes 10 along x and 5 along y become 5 and 10.
  ASSERT_TRUE(mapEllipse(matrix(0, -1, 0, 1, 0, 0, 0, 0, 1), {0, 0, 0.01, 0, 0.04}, mapped));
  EXPECT_NEAR(mapped.a, 0.04, 1e-15);
  EXPECT_NEAR(mapped.b, 0, 1e-15);
  EXPECT_NEAR(mapped.c, 0.01, 1e-15);
  // Shear x' = x + s y: K = [1 -s; 0 1], so the unit circle becomes a = 1, b = -s,
  // c = 1 + s^2.
  ASSERT_TRUE(mapEllipse(matrix(1, 0.5, 0, 0, 1, 0, 0, 0, 1), {0, 0, 1, 0, 1}, mapped));
  EXPECT_DOUBLE_EQ(mapped.a, 1);
  EXPECT_DOUBLE_EQ(mapped.b, -0.5);
  EXPECT_DOUBLE_EQ(mapped.c, 1.25);
}

TEST(MapEllipse, ProjectiveMapUsesTheJacobianAtTheCentre) {
  const Homography h = matrix(1.1, 0.05, 3, -0.02, 0.95, 7, 4e-4, -2e-4, 1);
  const EllipseRegion region{120, 80, 1.0 / 400, 0, 1.0 / 100};
  EllipseRegion mapped;
  ASSERT_TRUE(mapEllipse(h, region, mapped));
  // A small displacement of the boundary point maps as the Jacobian says: points at
  // radius eps on the region map to the mapped ellipse at radius eps, to second order.
  const double eps = 1e-4;
  const EllipseRegion small{region.x, region.y, region.a / (eps * eps), 0, region.c / (eps * eps)};
  EllipseRegion smallMapped;
  ASSERT_TRUE(mapEllipse(h, small, smallMapped));
  for (int k = 0; k < 8; ++k) {
    const double angle = k * std::numbers::pi / 4;
    const double rho =
        1 / std::sqrt(quadratic(small, small.x + std::cos(angle), small.y + std::sin(angle)));
    double px = 0, py = 0;
    ASSERT_TRUE(
        mapPoint(h, small.x + rho * std::cos(angle), small.y + rho * std::sin(angle), px, py));
    EXPECT_NEAR(quadratic(smallMapped, px, py), 1, 1e-3);
  }
  // Scaling the region scales the mapped matrix by the same factor.
  EXPECT_NEAR(smallMapped.a * eps * eps, mapped.a, 1e-12 * mapped.a);
}

TEST(MapEllipse, RefusesPointsBehindTheCameraAndImproperResults) {
  EllipseRegion mapped;
  // w = 1 - x / 100 vanishes at x = 100 and is negative beyond.
  const Homography horizon = matrix(1, 0, 0, 0, 1, 0, -0.01, 0, 1);
  EXPECT_FALSE(mapEllipse(horizon, {100, 0, 1, 0, 1}, mapped));
  EXPECT_FALSE(mapEllipse(horizon, {150, 0, 1, 0, 1}, mapped));
  EXPECT_TRUE(mapEllipse(horizon, {50, 0, 1, 0, 1}, mapped));
  EXPECT_FALSE(mapEllipse(Homography{}, {0, 0, 1, 1, 1}, mapped));
}

TEST(InvertHomography, ProductIsTheIdentityUpToScale) {
  const Homography h = matrix(2, 0.3, 15, -0.1, 1.8, -4, 1e-3, 2e-3, 1);
  Homography inverse;
  ASSERT_TRUE(invertHomography(h, inverse));
  double x = 0, y = 0, back_x = 0, back_y = 0;
  ASSERT_TRUE(mapPoint(h, 37, 91, x, y));
  ASSERT_TRUE(mapPoint(inverse, x, y, back_x, back_y));
  EXPECT_NEAR(back_x, 37, 1e-10);
  EXPECT_NEAR(back_y, 91, 1e-10);
  EXPECT_FALSE(invertHomography(matrix(1, 2, 3, 2, 4, 6, 0, 0, 1), inverse));
  EXPECT_FALSE(invertHomography(matrix(0, 0, 0, 0, 0, 0, 0, 0, 0), inverse));
}

TEST(ParseHomography, ReadsNineNumbersAndRejectsTheRest) {
  Homography h;
  std::string error;
  ASSERT_TRUE(parseHomography("1 0 5\n0 2 6\n0 0 1\n", "H", h, error)) << error;
  EXPECT_EQ(h.h[0][2], 5);
  EXPECT_EQ(h.h[1][1], 2);
  EXPECT_EQ(h.h[1][2], 6);
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"short", "1 0 0 0 1 0 0 0", "homography file H holds 8 of its 9 numbers"},
      {"long", "1 0 0 0 1 0 0 0 1 7", "homography file H holds more than 9 numbers"},
      {"word", "1 0 0 zero 1 0 0 0 1", "homography file H holds 3 of its 9 numbers"},
      {"singular", "1 2 3 2 4 6 0 0 1", "singular homography in H"},
      {"infinite", "1 0 0 0 1 0 0 0 1e999", "homography file H holds 8 of its 9 numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Homography untouched = matrix(9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(parseHomography(c.text, "H", untouched, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(untouched.h[0][0], 9);
  }
  EXPECT_FALSE(readHomographyFile("/nonexistent/folder/H", h, error));
  EXPECT_EQ(error, "cannot read homography file /nonexistent/folder/H");
}

}  // namespace
}  // namespace regdesc
