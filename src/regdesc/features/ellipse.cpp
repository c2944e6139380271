// Ellipse <-> scale and shape conversions of the region files.
#include <regdesc/features/ellipse.h>

#include <cmath>

namespace regdesc {

ScaleShape ellipseToScaleShape(double a, double b, double c) {
  ScaleShape result;
  const double determinant = a * c - b * b;
  result.s = std::pow(std::fabs(determinant), -0.25);
  if (!std::isfinite(result.s) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) ||
      determinant == 0) {
    if (!std::isfinite(result.s) && std::isfinite(determinant)) result.s = INFINITY;
    return result;
  }
  // Eigenvalues l1 >= l2 of the symmetric matrix and a unit eigenvector (v1, v2) of l1.
  const double half_trace = 0.5 * (a + c);
  const double spread = std::hypot(0.5 * (a - c), b);
  const double l1 = half_trace + spread;
  const double l2 = half_trace - spread;
  double v1 = 1, v2 = 0;
  if (b != 0) {
    // Of the two equivalent forms take the better conditioned one.
    if (std::fabs(l1 - c) >= std::fabs(l1 - a)) {
      v1 = l1 - c;
      v2 = b;
    } else {
      v1 = b;
      v2 = l1 - a;
    }
    const double norm = std::hypot(v1, v2);
    v1 /= norm;
    v2 /= norm;
  } else if (c > a) {
    v1 = 0;
    v2 = 1;
  }
  // Semi-axes 1/sqrt|l|, divided by s so that the shape has determinant 1.
  const double p1 = 1.0 / std::sqrt(std::fabs(l1)) / result.s;
  const double p2 = 1.0 / std::sqrt(std::fabs(l2)) / result.s;
  // V diag(p1, p2) V^T with V = [v1 -v2; v2 v1].
  result.m11 = p1 * v1 * v1 + p2 * v2 * v2;
  result.m12 = (p1 - p2) * v1 * v2;
  result.m21 = result.m12;
  result.m22 = p1 * v2 * v2 + p2 * v1 * v1;
  return result;
}

void scaleShapeToEllipse(double s, double m11, double m12, double m21, double m22, double& a,
                         double& b, double& c) {
  // B = s^2 A^T A, then its inverse.
  const double s2 = s * s;
  const double b11 = s2 * (m11 * m11 + m21 * m21);
  const double b12 = s2 * (m11 * m12 + m21 * m22);
  const double b22 = s2 * (m12 * m12 + m22 * m22);
  const double determinant = b11 * b22 - b12 * b12;
  a = b22 / determinant;
  b = (0.0 - b12) / determinant;  // +0, not -0, for an axis-aligned ellipse
  c = b11 / determinant;
}

}  // namespace regdesc
