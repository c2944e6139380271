// Conversions between our regions and COLMAP's affine keypoints.
#include <regdesc/interchange/colmap_keypoints.h>

#include <cmath>

#include <regdesc/features/ellipse.h>

namespace regdesc {

namespace {

constexpr float no_angle = 10000.0f;  // the angle slot's "none assigned"

bool finite(double v) { return std::isfinite(v); }

}  // namespace

bool colmapKeypoint(const RegionEllipse& region, float angle, ColmapKeypoint& keypoint) {
  // A positive a together with a positive determinant makes [a b; b c] positive definite. The
  // determinant alone is not enough: a = c = -1, b = 0 has determinant 1. Writing !(v > 0) instead
  // of v <= 0 also refuses NaN.
  const double determinant = region.a * region.c - region.b * region.b;
  if (!finite(region.x) || !finite(region.y) || !finite(region.a) || !finite(region.b) ||
      !finite(region.c) || !(region.a > 0) || !(determinant > 0) || !std::isfinite(angle))
    return false;
  const ScaleShape shape = ellipseToScaleShape(region.a, region.b, region.c);
  const double t = angle == no_angle ? 0.0 : static_cast<double>(angle);
  const double cosine = std::cos(t), sine = std::sin(t);
  // F = s M R(t), R(t) = [cos -sin; sin cos].
  const double f11 = shape.s * (shape.m11 * cosine + shape.m12 * sine);
  const double f12 = shape.s * (-shape.m11 * sine + shape.m12 * cosine);
  const double f21 = shape.s * (shape.m21 * cosine + shape.m22 * sine);
  const double f22 = shape.s * (-shape.m21 * sine + shape.m22 * cosine);
  if (!finite(f11) || !finite(f12) || !finite(f21) || !finite(f22)) return false;
  // From here on nothing can fail, so a refused region leaves keypoint untouched.
  keypoint.x = static_cast<float>(static_cast<double>(region.x) + colmap_pixel_centre);
  keypoint.y = static_cast<float>(static_cast<double>(region.y) + colmap_pixel_centre);
  keypoint.a11 = static_cast<float>(f11);
  keypoint.a12 = static_cast<float>(f12);
  keypoint.a21 = static_cast<float>(f21);
  keypoint.a22 = static_cast<float>(f22);
  return true;
}

bool colmapKeypointRegion(const ColmapKeypoint& keypoint, RegionEllipse& region, float& angle) {
  const double f11 = keypoint.a11, f12 = keypoint.a12, f21 = keypoint.a21, f22 = keypoint.a22;
  // A frame s M R has determinant s^2, since M and R have determinant 1. A reflection must be
  // refused here, because F F^T would still give a valid ellipse.
  const double frameDeterminant = f11 * f22 - f12 * f21;
  if (!finite(keypoint.x) || !finite(keypoint.y) || !finite(frameDeterminant) || !(frameDeterminant > 0))
    return false;
  // P = F F^T; E = P^-1.
  const double p11 = f11 * f11 + f12 * f12;
  const double p12 = f11 * f21 + f12 * f22;
  const double p22 = f21 * f21 + f22 * f22;
  // Equals the frame's determinant squared. For F = [0 -2; 2 0]: p11 = p22 = 4, p12 = 0, p = 16,
  // so a = c = 0.25 and b = 0, a circle of radius 2.
  const double p = p11 * p22 - p12 * p12;
  const double a = p22 / p, b = -p12 / p, c = p11 / p;
  const float x = static_cast<float>(static_cast<double>(keypoint.x) - colmap_pixel_centre);
  const float y = static_cast<float>(static_cast<double>(keypoint.y) - colmap_pixel_centre);
  RegionEllipse found = ellipseRegion(x, y, a, b, c);
  // R = (s M)^-1 F; its first column is (cos t, sin t).
  const ScaleShape shape = ellipseToScaleShape(a, b, c);
  // The determinant of s M, used to invert it. In the example above s = 2 and M is the identity,
  // so m = 4, r11 = 0, r21 = 2 * 2 / 4 = 1 and t = pi/2.
  const double m = shape.s * shape.s * (shape.m11 * shape.m22 - shape.m12 * shape.m21);
  const double r11 = shape.s * (shape.m22 * f11 - shape.m12 * f21) / m;
  const double r21 = shape.s * (-shape.m21 * f11 + shape.m11 * f21) / m;
  // The result lies within -pi..pi, so an angle of 4 written by colmapKeypoint returns as about
  // -2.28, and "none assigned" returns as 0.
  const double t = std::atan2(r21, r11);
  if (!finite(found.s) || !finite(t)) return false;
  region = found;
  angle = static_cast<float>(t);
  return true;
}

// x and y are taken as COLMAP positions already: no half pixel is added, unlike in colmapKeypoint.
ColmapKeypoint colmapSimilarityKeypoint(float x, float y, float scale, float orientation) {
  const double cosine = std::cos(static_cast<double>(orientation));
  const double sine = std::sin(static_cast<double>(orientation));
  ColmapKeypoint keypoint;
  keypoint.x = x;
  keypoint.y = y;
  keypoint.a11 = static_cast<float>(scale * cosine);
  keypoint.a12 = static_cast<float>(-scale * sine);
  keypoint.a21 = static_cast<float>(scale * sine);
  keypoint.a22 = static_cast<float>(scale * cosine);
  return keypoint;
}

}  // namespace regdesc
