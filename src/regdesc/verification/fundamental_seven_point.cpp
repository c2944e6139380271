// Fundamental matrix from seven points: F = t F1 + (1 - t) F2 over the two-dimensional
// null space of the epipolar equations, with det F = 0 a cubic in t.
#include <regdesc/verification/model_solvers.h>

#include <cmath>
#include <numbers>

#include <regdesc/verification/point_normalisation.h>
#include <regdesc/verification/small_svd.h>

namespace regdesc {

namespace {

constexpr int unknowns = 9;
constexpr std::size_t sample_points = 7;
// Below this share of the largest coefficient, a leading coefficient counts as zero.
constexpr double negligible_coefficient = 1e-12;

double determinant(const double f[9]) {
  return f[0] * (f[4] * f[8] - f[5] * f[7]) - f[1] * (f[3] * f[8] - f[5] * f[6]) +
         f[2] * (f[3] * f[7] - f[4] * f[6]);
}

double familyDeterminant(const double* f1, const double* f2, double t) {
  double f[unknowns];
  for (int k = 0; k < unknowns; ++k) f[k] = t * f1[k] + (1 - t) * f2[k];
  return determinant(f);
}

// Real roots of c3 t^3 + c2 t^2 + c1 t + c0, degrading to the quadratic and linear cases.
std::vector<double> realRoots(double c3, double c2, double c1, double c0) {
  const double largest = std::fmax(std::fmax(std::fabs(c3), std::fabs(c2)), std::fmax(std::fabs(c1), std::fabs(c0)));
  std::vector<double> roots;
  if (!(largest > 0)) return roots;
  if (std::fabs(c3) <= negligible_coefficient * largest) {
    if (std::fabs(c2) <= negligible_coefficient * largest) {
      if (c1 != 0) roots.push_back(-c0 / c1);
      return roots;
    }
    const double discriminant = c1 * c1 - 4 * c2 * c0;
    if (discriminant < 0) return roots;
    const double q = -0.5 * (c1 + std::copysign(std::sqrt(discriminant), c1));
    roots.push_back(q / c2);
    if (q != 0) roots.push_back(c0 / q);
    return roots;
  }
  // Depressed cubic t = s - b / 3 with s^3 + p s + q = 0.
  const double b = c2 / c3, c = c1 / c3, d = c0 / c3;
  const double p = c - b * b / 3;
  const double q = 2 * b * b * b / 27 - b * c / 3 + d;
  const double shift = -b / 3;
  const double discriminant = q * q / 4 + p * p * p / 27;
  if (discriminant > 0) {
    const double root = std::sqrt(discriminant);
    roots.push_back(std::cbrt(-q / 2 + root) + std::cbrt(-q / 2 - root) + shift);
  } else if (p == 0) {
    roots.push_back(shift);
  } else {
    const double r = 2 * std::sqrt(-p / 3);
    const double angle = std::acos(std::fmax(-1.0, std::fmin(1.0, 3 * q / (p * r))));
    for (int k = 0; k < 3; ++k) roots.push_back(r * std::cos((angle - 2 * std::numbers::pi * k) / 3) + shift);
  }
  // One Newton step each: the closed forms lose digits near multiple roots.
  for (double& t : roots) {
    const double value = ((c3 * t + c2) * t + c1) * t + c0;
    const double slope = (3 * c3 * t + 2 * c2) * t + c1;
    if (slope != 0) t -= value / slope;
  }
  return roots;
}

}  // namespace

bool fundamentalSevenPoint(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                           std::vector<GeometryModel>& models) {
  if (chosen.size() != sample_points) return false;
  PointNormalisation first, second;
  if (!normalisationOf(all, chosen, {}, first, second)) return false;
  std::vector<double> a;
  a.reserve(sample_points * unknowns);
  for (std::size_t index : chosen) {
    const Correspondence c = normalised(all[index], first, second);
    const double x = c.x1, y = c.y1, u = c.x2, v = c.y2;
    const double row[unknowns] = {u * x, u * y, u, v * x, v * y, v, x, y, 1};
    a.insert(a.end(), row, row + unknowns);
  }
  std::vector<double> v, singular;
  if (!rightSingularVectors(a, static_cast<int>(sample_points), unknowns, v, singular)) return false;
  const double* f1 = &v[7 * unknowns];
  const double* f2 = &v[8 * unknowns];
  // det(t F1 + (1 - t) F2) sampled at t = 0, 1, -1, 2 gives the cubic's coefficients.
  const double d0 = familyDeterminant(f1, f2, 0), d1 = familyDeterminant(f1, f2, 1);
  const double dm1 = familyDeterminant(f1, f2, -1), d2 = familyDeterminant(f1, f2, 2);
  const double c0 = d0;
  const double c2 = (d1 + dm1) / 2 - d0;
  const double odd = (d1 - dm1) / 2;  // c1 + c3
  const double c3 = (d2 - d0 - 4 * c2 - 2 * odd) / 6;
  const double c1 = odd - c3;
  bool any = false;
  for (double t : realRoots(c3, c2, c1, c0)) {
    GeometryModel normalisedModel;
    for (int k = 0; k < unknowns; ++k) normalisedModel.m[k / 3][k % 3] = t * f1[k] + (1 - t) * f2[k];
    GeometryModel model = denormaliseFundamental(normalisedModel, first, second);
    if (!normaliseModel(VerifyModel::fundamental, model)) continue;
    models.push_back(model);
    any = true;
  }
  return any;
}

}  // namespace regdesc
