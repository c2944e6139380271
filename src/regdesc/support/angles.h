// Angle constants and orientation wrapping, written once for the orientation, descriptor,
// segment and distance code. Angles are radians. Each constant is the exact value its
// users compute with, in the precision they use: the float ones are the double values
// rounded to float, and the rounded full turn is the ten-digit literal 6.2831853072
// (not 2 pi) that some results depend on.
#pragma once

#include <cmath>
#include <numbers>

namespace regdesc {

constexpr double angle_pi = std::numbers::pi;
constexpr float angle_pi_float = std::numbers::pi_v<float>;  // 3.1415927f
constexpr double angle_half_pi = angle_pi / 2;              // exact: a power-of-two division
constexpr double full_turn = 2 * angle_pi;
constexpr float full_turn_float = static_cast<float>(full_turn);  // 6.2831855f
// The rounded full turn of the orientation histograms, the log-polar sampler, contour
// following and the angle distance. It differs from 2 pi from the eleventh digit on.
constexpr double rounded_full_turn = 6.2831853072;
constexpr float rounded_full_turn_float = 6.2831853072f;  // 6.2831855f, as float

// Brings o into [0, range] by whole turns of range (range > 0). Far-off values (a wild
// angle) are reduced with fmod first so the loops stay short; ordinary values take the
// loops alone, so their rounding is that of repeated float subtraction or addition.
// Not a number stays not a number.
inline float wrapOrientation(float o, float range) {
  if (std::fabs(o) > 64 * range) o = std::fmod(o, range);
  while (o > range) o -= range;
  while (o < 0) o += range;
  return o;
}

}  // namespace regdesc
