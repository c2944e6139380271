// 2 x 2 eigenvalues and the unit-determinant inverse square root of a symmetric matrix.
#include <regdesc/support/eigen_2x2.h>

#include <cmath>
#include <iostream>

#include <regdesc/support/angles.h>

namespace regdesc {

namespace {
constexpr float complex_l1 = 1.0f;  // markers returned for complex eigenvalues
constexpr float complex_l2 = 100.0f;
constexpr float min_axis_ratio = 0.1f;  // below it the shape is replaced by a fixed one
constexpr float clamped_l1 = 3.0f;
constexpr float clamped_l2 = 0.33f;
}  // namespace

void getEigen(float a, float b, float c, float d, float& l1, float& l2) {
  const float trace = a + d;
  const float discriminant = trace * trace - 4 * (a * d - b * c);
  if (discriminant < 0) {
    l1 = complex_l1;
    l2 = complex_l2;
    return;
  }
  const float r = std::sqrt(discriminant);
  l1 = (trace + r) * 0.5f;
  l2 = (trace - r) * 0.5f;
}

void invSqrRoot(float& a, float& b, float& c, float& l1, float& l2, float& angle) {
  const float x = a - c;
  const float y = 2 * b;
  const float r = std::sqrt(x * x + y * y);
  if (r == 0) {
    angle = 0;
    return;
  }
  // Half-angle of the eigenvector direction from cos 2t and sin 2t.
  float cos2t = x / r;
  const float sin2t = y / r;
  float ct;
  if (cos2t < -1) {
    cos2t = -1;
    ct = 0;
  } else if (cos2t > 1) {
    cos2t = 1;
    ct = 1;
  } else {
    ct = std::sqrt((cos2t + 1) * 0.5f);
  }
  float st = std::sqrt(1 - ct * ct);
  if (sin2t < 0) st = -st;
  // Eigenvalues along (ct, st) and (-st, ct).
  const float p = a * ct * ct + 2 * b * st * ct + c * st * st;
  const float q = c * ct * ct - 2 * b * ct * st + a * st * st;
  angle = static_cast<float>(std::atan2(static_cast<double>(ct), static_cast<double>(-st)));
  if (p < 0 || q < 0) {
    std::cout << "out a " << a << " b " << b << " c " << c << " r " << r << " cos_2t " << cos2t
              << " sin_2t " << sin2t << std::endl;
    std::cout << "errors  l " << p << " m " << q << " r " << r << " cos_t " << ct << " sin_t " << st
              << " atan "
              << std::atan2(static_cast<double>(ct), static_cast<double>(-st)) * 180 /
                     angle_pi
              << std::endl;
    return;
  }
  l1 = static_cast<float>(1 / std::sqrt(static_cast<double>(p)));  // double, stored as float
  l2 = static_cast<float>(1 / std::sqrt(static_cast<double>(q)));
  const float g = std::sqrt(l1 * l2);
  l1 = l1 / g;
  l2 = l2 / g;
  if (l1 / l2 < min_axis_ratio) {
    l1 = clamped_l1;
    l2 = clamped_l2;
  }
  a = ct * l1 * ct + st * l2 * st;
  b = ct * l1 * st - ct * l2 * st;
  c = st * l1 * st + ct * l2 * ct;
}

}  // namespace regdesc
