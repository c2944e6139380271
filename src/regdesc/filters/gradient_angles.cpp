// Gradient magnitude and direction: the plain loop and its vector form, written once over
// Highway's vectors (this file is compiled again for every target by foreach_target:
// SSSE3, AVX2 and AVX-512, the levels' targets). The vector form computes the arctangent
// in double with a rational approximation on a reduced argument (relative error within a
// few units of the last double place, checked by the tests against libm), then keeps its
// float only where every value within a wide margin around it rounds to that same float;
// libm's atan2 rounds to the same float there because its own error is within one unit
// of the last double place.
#include <regdesc/filters/gradient_angles.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

// The three levels' targets and the baseline: the others would only add build time.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSE4 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "regdesc/filters/gradient_angles.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <regdesc/support/angles.h>

// Shared by every target's compilation of this file: defined once.
#ifndef REGDESC_FILTERS_GRADIENT_ANGLES_SHARED
#define REGDESC_FILTERS_GRADIENT_ANGLES_SHARED
namespace regdesc {
namespace {

inline float plainAngle(float dx, float dy) {
  // Kept in double: atan2 of the float pair, rounded once.
  return static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
}

// Rational approximation of atan on [0, 0.66] in z = x^2, after reducing |x| above
// tan(3 pi / 8) by -1/x (plus pi/2) and |x| above 0.66 by (x - 1)/(x + 1) (plus pi/4).
constexpr double atan_p[] = {-8.750608600031904122785e-1, -1.615753718733365076637e1,
                             -7.500855792314704667340e1, -1.228866684490136173410e2,
                             -6.485021904942025371773e1};
constexpr double atan_q[] = {2.485846490142306297962e1, 1.650270098316988542046e2,
                             4.328810604912902668951e2, 4.853903996359136964868e2,
                             1.945506571482613964425e2};
constexpr double tan_3pi_8 = 2.41421356237309504880;
constexpr double pi_2_low = 6.123233995736765886130e-17;  // pi/2 minus its double
// A float kept from the approximation must stay the same over this relative margin:
// thousands of times the approximation's error and libm's.
constexpr double keep_margin = 0x1p-40;

}  // namespace
}  // namespace regdesc
#endif

HWY_BEFORE_NAMESPACE();
namespace regdesc {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
// Lanes whose sign bit is set.
template <class D, class V>
HWY_INLINE hn::Mask<D> signBitsSet(D d, V v) {
  const hn::RebindToSigned<D> di;
  return hn::RebindMask(d, hn::BitCast(di, v) < hn::Zero(di));
}

// As many samples per step as a vector holds doubles; magnitudes in float, directions
// approximated in double and stored where settled, the others (and the tail) by libm.
void gradientAngles(const float* gx, const float* gy, float* magnitude, float* orientation, unsigned count) {
  const hn::ScalableTag<double> d;
  const hn::Rebind<float, decltype(d)> df;
  using V = hn::Vec<decltype(d)>;
  constexpr std::size_t maxLanes = hn::MaxLanes(d);
  const unsigned lanes = static_cast<unsigned>(hn::Lanes(d));
  auto c = [d](double v) { return hn::Set(d, v); };
  const V zero = hn::Zero(d), pi = c(angle_pi), halfPi = c(angle_pi / 2), quarterPi = c(angle_pi / 4);
  unsigned i = 0;
  for (; i + lanes <= count; i += lanes) {
    // gx and gy may be the outputs: the inputs stay in registers.
    const auto dx = hn::LoadU(df, gx + i), dy = hn::LoadU(df, gy + i);
    const auto m = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));
    const V x = hn::PromoteTo(d, dx), y = hn::PromoteTo(d, dy);
    const V ax = hn::Abs(x), ay = hn::Abs(y);
    // The reduced argument as one quotient: |y|/|x|, (|y| - |x|)/(|y| + |x|) (exact
    // numerator and denominator in this range) or -|x|/|y|.
    const auto big = ay > hn::Mul(c(tan_3pi_8), ax);
    const auto mid = hn::AndNot(big, ay > hn::Mul(c(0.66), ax));
    const V numerator = hn::IfThenElse(big, hn::Neg(ax), hn::IfThenElse(mid, hn::Sub(ay, ax), ay));
    const V denominator = hn::IfThenElse(big, ay, hn::IfThenElse(mid, hn::Add(ay, ax), ax));
    const V reduced = hn::Div(numerator, denominator);
    const V offset = hn::IfThenElse(big, halfPi, hn::IfThenElseZero(mid, quarterPi));
    const V z = hn::Mul(reduced, reduced);
    V p = c(atan_p[0]);
    for (int k = 1; k < 5; ++k) p = hn::Add(hn::Mul(p, z), c(atan_p[k]));
    V r = hn::Add(z, c(atan_q[0]));
    for (int k = 1; k < 5; ++k) r = hn::Add(hn::Mul(r, z), c(atan_q[k]));
    V w = hn::Add(hn::Mul(reduced, hn::Div(hn::Mul(z, p), r)), reduced);
    w = hn::Add(w, hn::IfThenElse(big, c(pi_2_low), hn::IfThenElseZero(mid, c(0.5 * pi_2_low))));
    V t = hn::Add(offset, w);  // atan(|y| / |x|), in [0, pi/2]
    const auto xNegative = x < zero, yNegative = y < zero;
    t = hn::IfThenElse(hn::Xor(xNegative, yNegative), hn::Neg(t), t);  // atan(y / x)
    V angle = hn::IfThenElse(x > zero, t, hn::IfThenElse(yNegative, hn::Sub(t, pi), hn::Add(t, pi)));
    // Positive zeros, as libm treats them: atan2(+0, x) is +0 or pi, atan2(y, +0) is
    // +-pi/2 and atan2(+0, +0) is +0. Negative zeros go to libm.
    const auto xZero = x == zero, yZero = y == zero;
    angle = hn::IfThenElse(yZero, hn::IfThenElseZero(xNegative, pi), angle);
    angle = hn::IfThenElse(hn::AndNot(yZero, xZero), hn::IfThenElse(yNegative, hn::Neg(halfPi), halfPi), angle);
    // Settled where the whole margin around the angle rounds to one float; negative
    // zeros, non-finite inputs and quotients that overflow or vanish go to libm.
    const V margin = hn::Mul(hn::Abs(angle), c(keep_margin));
    const auto low = hn::DemoteTo(df, hn::Sub(angle, margin));
    const auto high = hn::DemoteTo(df, hn::Add(angle, margin));
    const auto negativeZero = hn::Or(hn::And(xZero, signBitsSet(d, x)), hn::And(yZero, signBitsSet(d, y)));
    const auto ordinaryRatio = hn::And(ay < hn::Mul(c(1e300), ax), ay > hn::Mul(c(1e-300), ax));
    const auto finiteZero = hn::And(hn::Or(xZero, yZero), hn::And(ax < c(1e300), ay < c(1e300)));
    const auto settled = hn::And(hn::AndNot(negativeZero, hn::Or(ordinaryRatio, finiteZero)),
                                 hn::PromoteTo(d, low) == hn::PromoteTo(d, high));
    const auto value = hn::DemoteTo(df, angle);
    hn::StoreU(m, df, magnitude + i);
    if (hn::AllTrue(d, settled)) {
      hn::StoreU(value, df, orientation + i);
    } else {
      HWY_ALIGN float values[maxLanes], xs[maxLanes], ys[maxLanes];
      std::uint8_t bits[(maxLanes + 7) / 8] = {};
      hn::StoreU(value, df, values);
      hn::StoreU(dx, df, xs);
      hn::StoreU(dy, df, ys);
      hn::StoreMaskBits(d, settled, bits);
      for (unsigned l = 0; l < lanes; ++l)
        orientation[i + l] = (bits[l / 8] >> (l % 8)) & 1 ? values[l] : plainAngle(xs[l], ys[l]);
    }
  }
  gradientMagnitudeAndAnglePlain(gx + i, gy + i, magnitude + i, orientation + i, count - i);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace regdesc
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <algorithm>

#include <regdesc/support/simd_kernels.h>

namespace regdesc {

void gradientMagnitudeAndAnglePlain(const float* gx, const float* gy, float* magnitude,
                                    float* orientation, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const float dx = gx[i], dy = gy[i];
    magnitude[i] = std::sqrt(dx * dx + dy * dy);
    orientation[i] = plainAngle(dx, dy);
  }
}

void gradientMagnitudeAndAngle(const float* gx, const float* gy, float* magnitude, float* orientation,
                               unsigned count, SimdLevel level) {
  static const auto kernels = REGDESC_LEVEL_KERNELS(gradientMagnitudeAndAnglePlain, gradientAngles);
  kernels.at(std::min(level, processorSimdLevel()))(gx, gy, magnitude, orientation, count);
}

}  // namespace regdesc
#endif  // HWY_ONCE
