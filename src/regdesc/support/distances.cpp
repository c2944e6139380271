// Descriptor distances: squared Euclidean with and without early exit, and the
// magnitude-angle distance of colour SIFT pairs.
#include <regdesc/support/distances.h>

#include <cmath>
#include <iostream>

#include <regdesc/support/angles.h>

namespace regdesc {

namespace {

// The early-exit form tests its partial sum after these entry counts.
constexpr int early_exit_first = 10;
constexpr int early_exit_second = 25;

constexpr float angle_agreement = 0.8f;          // similarity above which angles agree

float sumSquares(const float* a, const float* b, int from, int to, float sum) {
  for (int i = from; i < to; i++) {
    const float d = a[i] - b[i];
    sum += d * d;
  }
  return sum;
}

}  // namespace

float distEuc(float* a, float* b, int n) { return sumSquares(a, b, 0, n, 0.0f); }

float distEuc(float* a, float* b, int n, float limit) {
  const int first = n < early_exit_first ? n : early_exit_first;
  const int second = n < early_exit_second ? n : early_exit_second;
  float sum = sumSquares(a, b, 0, first, 0.0f);
  if (sum > limit) return sum;
  sum = sumSquares(a, b, first, second, sum);
  if (sum > limit) return sum;
  return sumSquares(a, b, second, n, sum);
}

float distEucSqrt(float* a, float* b, int n) {
  if (n <= 0) return 0.0f;
  return std::sqrt(distEuc(a, b, n));
}

// Only complete pairs are read: an odd n leaves the last magnitude out.
float distCSift1(float* a, float* b, int n) {
  float sum = 0.0f;
  for (int i = 0; 2 * i + 1 < n; i++) {
    const int magnitude = 2 * i;
    const int angle = 2 * i + 1;
    float delta = std::fabs(a[angle] - b[angle]);
    if (static_cast<double>(delta) >= angle_pi)
      delta = static_cast<float>(rounded_full_turn - delta);  // double, stored as float
    // The division and the subtraction in double, then stored as float.
    const float similarity = static_cast<float>(1 - delta / angle_pi);
    if (similarity > 1 || similarity < 0)
      std::cout << std::endl << "angle error in distCSift" << std::endl;
    if (similarity > angle_agreement) {
      const float d = a[magnitude] - b[magnitude];
      sum += d * d;
    } else {
      sum += a[magnitude] * a[magnitude] + b[magnitude] * b[magnitude];
    }
  }
  return sum;
}

}  // namespace regdesc
