// Gradient magnitude and direction: the plain loop and its vector form. The vector form
// computes the arctangent in double with a rational approximation on a reduced argument
// (relative error within a few units of the last double place, checked by the tests
// against libm), then keeps its float only where every value within a wide margin
// around it rounds to that same float; libm's atan2 rounds to the same float there
// because its own error is within one unit of the last double place.
#include <regdesc/filters/gradient_angles.h>

#include <cmath>

// GCC 12 reports the deliberately undefined registers inside its own AVX-512 intrinsics
// as "may be used uninitialized" once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <regdesc/support/angles.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

namespace {

// The helpers below pass vectors by value but are always inlined into the functions
// compiled for the vector level.
#pragma GCC diagnostic ignored "-Wpsabi"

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

template <int Lanes>
struct Vectors {
  typedef float f32 __attribute__((vector_size(Lanes * sizeof(float))));
  typedef double f64 __attribute__((vector_size(Lanes * sizeof(double))));
  typedef long long i64 __attribute__((vector_size(Lanes * sizeof(long long))));
};

// Lanes samples from index i: magnitudes and the approximated directions are stored;
// returns whether some lane's direction is not settled (the caller redoes those).
template <int Lanes>
[[gnu::always_inline]] inline bool angleLanes(const float* gx, const float* gy, float* magnitude,
                                              float* orientation, typename Vectors<Lanes>::i64& unsettled) {
  using F = typename Vectors<Lanes>::f32;
  using D = typename Vectors<Lanes>::f64;
  using I = typename Vectors<Lanes>::i64;
  F dx, dy;
  __builtin_memcpy(&dx, gx, sizeof dx);
  __builtin_memcpy(&dy, gy, sizeof dy);
  F m = dx * dx + dy * dy;
  for (int l = 0; l < Lanes; ++l) m[l] = __builtin_sqrtf(m[l]);
  __builtin_memcpy(magnitude, &m, sizeof m);
  const D x = __builtin_convertvector(dx, D), y = __builtin_convertvector(dy, D);
  const D ax = x < 0 ? -x : x, ay = y < 0 ? -y : y;
  // The reduced argument as one quotient: |y|/|x|, (|y| - |x|)/(|y| + |x|) (exact
  // numerator and denominator in this range) or -|x|/|y|.
  const I big = ay > tan_3pi_8 * ax;
  const I mid = (ay > 0.66 * ax) & ~big;
  const D numerator = big ? -ax : (mid ? ay - ax : ay);
  const D denominator = big ? ay : (mid ? ay + ax : ax);
  const D reduced = numerator / denominator;
  const D offset = big ? D{} + angle_pi / 2 : (mid ? D{} + angle_pi / 4 : D{});
  const D z = reduced * reduced;
  const D p = (((atan_p[0] * z + atan_p[1]) * z + atan_p[2]) * z + atan_p[3]) * z + atan_p[4];
  const D r = ((((z + atan_q[0]) * z + atan_q[1]) * z + atan_q[2]) * z + atan_q[3]) * z + atan_q[4];
  D w = reduced * (z * p / r) + reduced;
  w = w + (big ? D{} + pi_2_low : (mid ? D{} + 0.5 * pi_2_low : D{}));
  D t = offset + w;  // atan(|y| / |x|), in [0, pi/2]
  t = (x < 0) == (y < 0) ? t : -t;  // atan(y / x)
  D angle = x > 0 ? t : (y >= 0 ? t + angle_pi : t - angle_pi);
  // Positive zeros, as libm treats them: atan2(+0, x) is +0 or pi, atan2(y, +0) is
  // +-pi/2 and atan2(+0, +0) is +0. Negative zeros go to libm.
  const I xZero = x == 0, yZero = y == 0;
  angle = yZero ? (x < 0 ? D{} + angle_pi : D{}) : angle;
  angle = xZero & ~yZero ? (y > 0 ? D{} + angle_pi / 2 : D{} - angle_pi / 2) : angle;
  // Settled where the whole margin around the angle rounds to one float.
  const D margin = (angle < 0 ? -angle : angle) * keep_margin;
  const F low = __builtin_convertvector(angle - margin, F);
  const F high = __builtin_convertvector(angle + margin, F);
  const F value = __builtin_convertvector(angle, F);
  __builtin_memcpy(orientation, &value, sizeof value);
  // Negative zeros, non-finite inputs and quotients that overflow or vanish go to libm.
  I xBits, yBits;
  __builtin_memcpy(&xBits, &x, sizeof xBits);
  __builtin_memcpy(&yBits, &y, sizeof yBits);
  const I negativeZero = (xZero & (xBits < 0)) | (yZero & (yBits < 0));
  const I ordinaryRatio = (ay < 1e300 * ax) & (ay > 1e-300 * ax);
  const I ordinary = ~negativeZero & (ordinaryRatio | ((xZero | yZero) & (ax < 1e300) & (ay < 1e300)));
  unsettled = ~ordinary | __builtin_convertvector(low != high, I);
  long long any = 0;
  for (int l = 0; l < Lanes; ++l) any |= unsettled[l];
  return any != 0;
}

template <int Lanes>
[[gnu::always_inline]] inline void anglesWith(const float* gx, const float* gy, float* magnitude,
                                              float* orientation, unsigned count) {
  unsigned i = 0;
  for (; i + Lanes <= count; i += Lanes) {
    // gx and gy may be the outputs: keep the inputs the plain formula needs.
    float keptX[Lanes], keptY[Lanes];
    __builtin_memcpy(keptX, gx + i, sizeof keptX);
    __builtin_memcpy(keptY, gy + i, sizeof keptY);
    typename Vectors<Lanes>::i64 unsettled;
    if (angleLanes<Lanes>(keptX, keptY, magnitude + i, orientation + i, unsettled)) {
      for (int l = 0; l < Lanes; ++l)
        if (unsettled[l] != 0) orientation[i + l] = plainAngle(keptX[l], keptY[l]);
    }
  }
  gradientMagnitudeAndAnglePlain(gx + i, gy + i, magnitude + i, orientation + i, count - i);
}

// Lanes whose sign bit is set (with AVX-512 F alone).
__attribute__((target("avx512f"))) inline __mmask8 signBitsSet(__m512d v) {
  return _mm512_cmplt_epi64_mask(_mm512_castpd_si512(v), _mm512_setzero_si512());
}

// The arithmetic of angleLanes with AVX-512 registers and masks (generic vectors
// compile poorly there): 8 samples per step.
__attribute__((target("avx512f"))) void angles8(const float* gx, const float* gy,
                                                float* magnitude, float* orientation,
                                                unsigned count) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d pi = _mm512_set1_pd(angle_pi), halfPi = _mm512_set1_pd(angle_pi / 2);
  const __m512d quarterPi = _mm512_set1_pd(angle_pi / 4);
  const __m512d signBit = _mm512_set1_pd(-0.0);
  auto mul = [](__m512d a, __m512d b) __attribute__((target("avx512f"))) { return _mm512_mul_pd(a, b); };
  auto add = [](__m512d a, __m512d b) __attribute__((target("avx512f"))) { return _mm512_add_pd(a, b); };
  auto c = [](double v) __attribute__((target("avx512f"))) { return _mm512_set1_pd(v); };
  unsigned i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256 dx = _mm256_loadu_ps(gx + i), dy = _mm256_loadu_ps(gy + i);
    const __m256 m = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
    const __m512d x = _mm512_cvtps_pd(dx), y = _mm512_cvtps_pd(dy);
    const __m512d ax = _mm512_abs_pd(x), ay = _mm512_abs_pd(y);
    const __mmask8 big = _mm512_cmp_pd_mask(ay, mul(c(tan_3pi_8), ax), _CMP_GT_OQ);
    const __mmask8 mid =
        static_cast<__mmask8>(_mm512_cmp_pd_mask(ay, mul(c(0.66), ax), _CMP_GT_OQ) & ~big);
    __m512d numerator = _mm512_mask_mov_pd(ay, mid, _mm512_sub_pd(ay, ax));
    numerator = _mm512_mask_mov_pd(numerator, big, _mm512_sub_pd(zero, ax));
    __m512d denominator = _mm512_mask_mov_pd(ax, mid, add(ay, ax));
    denominator = _mm512_mask_mov_pd(denominator, big, ay);
    const __m512d reduced = _mm512_div_pd(numerator, denominator);
    const __m512d offset =
        _mm512_mask_mov_pd(_mm512_mask_mov_pd(zero, mid, quarterPi), big, halfPi);
    const __m512d z = mul(reduced, reduced);
    const __m512d p = add(mul(add(mul(add(mul(add(mul(c(atan_p[0]), z), c(atan_p[1])), z),
                                              c(atan_p[2])), z), c(atan_p[3])), z), c(atan_p[4]));
    const __m512d r = add(mul(add(mul(add(mul(add(mul(add(z, c(atan_q[0])), z), c(atan_q[1])), z),
                                              c(atan_q[2])), z), c(atan_q[3])), z), c(atan_q[4]));
    __m512d w = add(mul(reduced, _mm512_div_pd(mul(z, p), r)), reduced);
    w = add(w, _mm512_mask_mov_pd(_mm512_mask_mov_pd(zero, mid, c(0.5 * pi_2_low)), big,
                                  c(pi_2_low)));
    __m512d t = add(offset, w);  // atan(|y| / |x|)
    const __mmask8 xNegative = _mm512_cmp_pd_mask(x, zero, _CMP_LT_OQ);
    const __mmask8 yNegative = _mm512_cmp_pd_mask(y, zero, _CMP_LT_OQ);
    t = _mm512_castsi512_pd(_mm512_mask_xor_epi64(
        _mm512_castpd_si512(t), static_cast<__mmask8>(xNegative ^ yNegative),
        _mm512_castpd_si512(t), _mm512_castpd_si512(signBit)));
    const __mmask8 xPositive = _mm512_cmp_pd_mask(x, zero, _CMP_GT_OQ);
    __m512d angle = _mm512_mask_mov_pd(_mm512_sub_pd(t, pi), static_cast<__mmask8>(~yNegative),
                                       add(t, pi));
    angle = _mm512_mask_mov_pd(angle, xPositive, t);
    // Positive zeros, as libm treats them; negative zeros go to libm.
    const __mmask8 xZero = _mm512_cmp_pd_mask(x, zero, _CMP_EQ_OQ);
    const __mmask8 yZero = _mm512_cmp_pd_mask(y, zero, _CMP_EQ_OQ);
    angle = _mm512_mask_mov_pd(angle, yZero, _mm512_mask_mov_pd(zero, xNegative, pi));
    angle = _mm512_mask_mov_pd(angle, static_cast<__mmask8>(xZero & ~yZero),
                               _mm512_mask_mov_pd(halfPi, yNegative, _mm512_sub_pd(zero, halfPi)));
    const __mmask8 negativeZero = static_cast<__mmask8>(
        (xZero & signBitsSet(x)) | (yZero & signBitsSet(y)));
    const __m512d margin = mul(_mm512_abs_pd(angle), c(keep_margin));
    const __m256 low = _mm512_cvtpd_ps(_mm512_sub_pd(angle, margin));
    const __m256 high = _mm512_cvtpd_ps(add(angle, margin));
    const __mmask8 ordinaryRatio = static_cast<__mmask8>(
        _mm512_cmp_pd_mask(ay, mul(c(1e300), ax), _CMP_LT_OQ) &
        _mm512_cmp_pd_mask(ay, mul(c(1e-300), ax), _CMP_GT_OQ));
    const __mmask8 finiteZero = static_cast<__mmask8>(
        (xZero | yZero) & _mm512_cmp_pd_mask(ax, c(1e300), _CMP_LT_OQ) &
        _mm512_cmp_pd_mask(ay, c(1e300), _CMP_LT_OQ));
    const __mmask8 settled = static_cast<__mmask8>(
        ~negativeZero & (ordinaryRatio | finiteZero) &
        _mm256_movemask_ps(_mm256_cmp_ps(low, high, _CMP_EQ_OQ)));
    _mm256_storeu_ps(magnitude + i, m);
    const __m256 value = _mm512_cvtpd_ps(angle);
    if (settled == 0xFF) {
      _mm256_storeu_ps(orientation + i, value);
    } else {
      alignas(32) float values[8], xs[8], ys[8];
      _mm256_store_ps(values, value);
      _mm256_store_ps(xs, dx);
      _mm256_store_ps(ys, dy);
      for (int l = 0; l < 8; ++l)
        orientation[i + l] = (settled >> l) & 1 ? values[l] : plainAngle(xs[l], ys[l]);
    }
  }
  gradientMagnitudeAndAnglePlain(gx + i, gy + i, magnitude + i, orientation + i, count - i);
}

__attribute__((target("avx2"))) void angles4(const float* gx, const float* gy, float* magnitude,
                                             float* orientation, unsigned count) {
  anglesWith<4>(gx, gy, magnitude, orientation, count);
}

}  // namespace

void gradientMagnitudeAndAnglePlain(const float* gx, const float* gy, float* magnitude,
                                    float* orientation, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    const float dx = gx[i], dy = gy[i];
    magnitude[i] = std::sqrt(dx * dx + dy * dy);
    orientation[i] = plainAngle(dx, dy);
  }
}

void gradientMagnitudeAndAngle(const float* gx, const float* gy, float* magnitude,
                               float* orientation, unsigned count) {
  switch (simdLevel()) {
    case SimdLevel::avx512: angles8(gx, gy, magnitude, orientation, count); return;
    case SimdLevel::avx2: angles4(gx, gy, magnitude, orientation, count); return;
    default: gradientMagnitudeAndAnglePlain(gx, gy, magnitude, orientation, count);
  }
}

}  // namespace regdesc
