#include <regdesc/evaluation/ellipse_overlap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace regdesc {
namespace {

constexpr double pi = std::numbers::pi;

EllipseRegion circle(double x, double y, double r) { return {x, y, 1 / (r * r), 0, 1 / (r * r)}; }

// Axis-aligned ellipse with semi-axes sx along x and sy along y.
EllipseRegion axisEllipse(double x, double y, double sx, double sy) {
  return {x, y, 1 / (sx * sx), 0, 1 / (sy * sy)};
}

// Ellipse with semi-axes major, minor, the major axis at angle theta from the x axis.
EllipseRegion rotatedEllipse(double x, double y, double major, double minor, double theta) {
  const double c = std::cos(theta), s = std::sin(theta);
  const double p = 1 / (major * major), q = 1 / (minor * minor);
  return {x, y, p * c * c + q * s * s, (p - q) * c * s, p * s * s + q * c * c};
}

// Intersection of two circles of radius r whose centres are d apart.
double lensArea(double r, double d) {
  if (d >= 2 * r) return 0;
  return 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
}

double lensError(double r, double d) {
  const double i = lensArea(r, d);
  return 1 - i / (2 * pi * r * r - i);
}

// Intersection area by columns: the two vertical chords at each of `columns` column
// midpoints, intersected exactly. A numerical reference independent of the arc method.
double columnIntersection(const EllipseRegion& p, const EllipseRegion& q, int columns) {
  const auto chord = [](const EllipseRegion& e, double x, double& lo, double& hi) {
    // c v^2 + 2 b u v + a u^2 = 1 with u = x - e.x, v = y - e.y.
    const double u = x - e.x;
    const double disc = e.b * e.b * u * u - e.c * (e.a * u * u - 1);
    if (disc < 0) return false;
    const double root = std::sqrt(disc);
    lo = e.y + (-e.b * u - root) / e.c;
    hi = e.y + (-e.b * u + root) / e.c;
    return true;
  };
  double pw, ph, qw, qh;
  ellipseHalfExtents(p, pw, ph);
  ellipseHalfExtents(q, qw, qh);
  const double left = std::max(p.x - pw, q.x - qw), right = std::min(p.x + pw, q.x + qw);
  if (right <= left) return 0;
  const double step = (right - left) / columns;
  double area = 0;
  for (int k = 0; k < columns; ++k) {
    const double x = left + (k + 0.5) * step;
    double lo1, hi1, lo2, hi2;
    if (!chord(p, x, lo1, hi1) || !chord(q, x, lo2, hi2)) continue;
    area += std::max(0.0, std::min(hi1, hi2) - std::max(lo1, lo2)) * step;
  }
  return area;
}

TEST(EllipseOverlap, ExactFiguresOfSimpleConfigurations) {
  struct Case {
    const char* name;
    EllipseRegion first, second;
    double intersection, error;
  };
  // Ellipse with semi-axes 2 and 1 and its 90-degree rotation: the intersection is
  // 4 A B atan(B / A) (two sectors of each ellipse between 45 and 90 degrees, times 4).
  const double crossed = 4 * 2 * 1 * std::atan(0.5);
  const double crossedError = 1 - crossed / (2 * pi * 2 - crossed);
  const Case cases[] = {
      {"identical", rotatedEllipse(50, 40, 9, 4, 0.3), rotatedEllipse(50, 40, 9, 4, 0.3), pi * 36,
       0},
      {"disjoint", circle(0, 0, 5), circle(20, 0, 5), 0, 1},
      {"concentric_r_2r", circle(10, 10, 3), circle(10, 10, 6), pi * 9, 0.75},
      {"second_inside_first", circle(10, 10, 6), circle(11, 9, 3), pi * 9, 0.75},
      {"crossed_ellipses", axisEllipse(5, 7, 2, 1), axisEllipse(5, 7, 1, 2), crossed, crossedError},
      {"crossed_rotated_45", rotatedEllipse(0, 0, 2, 1, pi / 4),
       rotatedEllipse(0, 0, 2, 1, -pi / 4), crossed, crossedError},
      {"lens", circle(0, 0, 30), circle(10, 0, 30), lensArea(30, 10), lensError(30, 10)},
      {"lens_diagonal", circle(3, 4, 7), circle(8, 9, 7), lensArea(7, std::sqrt(50.0)),
       lensError(7, std::sqrt(50.0))},
      {"touching_outside", circle(0, 0, 5), circle(10, 0, 5), 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EllipseOverlap o = ellipseOverlap(c.first, c.second);
    EXPECT_NEAR(o.intersection, c.intersection, 1e-9 * std::max(1.0, c.intersection));
    EXPECT_NEAR(o.error, c.error, 1e-10);
    // The order of the two regions does not matter.
    EXPECT_NEAR(ellipseOverlap(c.second, c.first).error, c.error, 1e-10);
  }
}

TEST(EllipseOverlap, AgreesWithFineColumnIntegrationOnRandomPairs) {
  // The arc computation is exact; a column sum over 200,000 columns is accurate to
  // about 1e-6 here. Their agreement within 1e-4 bounds the error of the overlap
  // far below the 0.002 the evaluation needs.
  std::mt19937 random(12345);
  std::uniform_real_distribution<double> axis(2, 20), angle(0, pi), shift(-15, 15);
  int overlapping = 0;
  for (int k = 0; k < 60; ++k) {
    SCOPED_TRACE(k);
    const EllipseRegion p = rotatedEllipse(0, 0, axis(random), axis(random), angle(random));
    const EllipseRegion q =
        rotatedEllipse(shift(random), shift(random), axis(random), axis(random), angle(random));
    const EllipseOverlap o = ellipseOverlap(p, q);
    const double reference = columnIntersection(p, q, 200000);
    const double areaP = pi / std::sqrt(p.a * p.c - p.b * p.b);
    const double areaQ = pi / std::sqrt(q.a * q.c - q.b * q.b);
    const double referenceError = 1 - reference / (areaP + areaQ - reference);
    EXPECT_NEAR(o.error, referenceError, 1e-4);
    EXPECT_NEAR(o.unionArea, areaP + areaQ - o.intersection, 1e-9 * o.unionArea);
    if (o.error < 1) ++overlapping;
  }
  EXPECT_GT(overlapping, 20);  // the sample exercises real intersections
}

TEST(EllipseOverlap, AgreesWithColumnIntegrationForExtremeShapesAndScales) {
  // Semi-axes from 0.05 to 100 (aspect ratios up to 2,000), centres spread over the
  // largest axis: thin needles, tiny ellipses inside huge ones, near misses.
  std::mt19937 random(99);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto semiAxis = [&] { return std::exp(std::log(0.05) + unit(random) * std::log(2000.0)); };
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    const double a1 = semiAxis(), b1 = semiAxis(), a2 = semiAxis(), b2 = semiAxis();
    const double spread = std::max({a1, b1, a2, b2});
    const EllipseRegion p = rotatedEllipse(0, 0, a1, b1, pi * unit(random));
    const EllipseRegion q = rotatedEllipse(
        (unit(random) - 0.5) * spread, (unit(random) - 0.5) * spread, a2, b2, pi * unit(random));
    const double reference = columnIntersection(p, q, 200000);
    const double areaP = pi * a1 * b1, areaQ = pi * a2 * b2;
    EXPECT_NEAR(ellipseOverlap(p, q).error, 1 - reference / (areaP + areaQ - reference), 1e-4);
  }
}

TEST(EllipseOverlap, NearlyTangentAndExtremeShapes) {
  // A long thin ellipse piercing a circle: four crossings close together at each end.
  const EllipseRegion needle = rotatedEllipse(0, 0, 50, 0.5, 0.2);
  const EllipseRegion disc = circle(0, 0, 10);
  const EllipseOverlap o = ellipseOverlap(needle, disc);
  EXPECT_NEAR(o.intersection, columnIntersection(needle, disc, 400000), 1e-3);
  // Internally tangent circles: the smaller one lies inside. The tangency is found to
  // within the smallest piece of the root search, far below the evaluation's needs.
  const EllipseOverlap tangent = ellipseOverlap(circle(0, 0, 10), circle(5, 0, 5));
  EXPECT_NEAR(tangent.error, 0.75, 1e-6);
}

TEST(EllipseOverlap, ImproperEllipsesGiveErrorOne) {
  const EllipseRegion degenerate{0, 0, 1, 1, 1};  // ac - b^2 = 0
  const EllipseRegion negative{0, 0, -1, 0, 1};
  const EllipseRegion notFinite{0, 0, std::nan(""), 0, 1};
  for (const EllipseRegion& bad : {degenerate, negative, notFinite}) {
    EXPECT_EQ(ellipseOverlap(bad, circle(0, 0, 1)).error, 1);
    EXPECT_EQ(ellipseOverlap(circle(0, 0, 1), bad).error, 1);
    EXPECT_EQ(normalisedOverlapError(bad, circle(0, 0, 1), 30), 1);
  }
}

TEST(NormalisedOverlapError, ScalesShapesButKeepsCentres) {
  struct Case {
    const char* name;
    double radius, shift, normalised, expected;
  };
  const Case cases[] = {
      // A large region loses its advantage: its shift counts as at radius 30.
      {"large_region_shrunk", 90, 10, 30, lensError(30, 10)},
      {"small_region_grown", 10, 10, 30, lensError(30, 10)},
      {"already_at_radius", 30, 10, 30, lensError(30, 10)},
      {"another_radius", 90, 10, 45, lensError(45, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double error = normalisedOverlapError(circle(100, 100, c.radius),
                                                circle(100 + c.shift, 100, c.radius), c.normalised);
    EXPECT_NEAR(error, c.expected, 1e-10);
  }
  // Without normalisation the large region overlaps far better.
  EXPECT_NEAR(ellipseOverlap(circle(0, 0, 90), circle(10, 0, 90)).error, lensError(90, 10), 1e-10);
  EXPECT_LT(lensError(90, 10), lensError(30, 10));
}

}  // namespace
}  // namespace regdesc
