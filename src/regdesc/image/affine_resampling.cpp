// Affine resampling of one destination row, written once over Highway's vectors: this
// file is compiled again for every target by foreach_target (SSSE3, AVX2 and AVX-512;
// the levels' targets) and the plain loop is the reference. Each lane computes the
// position, floor and bilinear formula with the plain loop's operations (no fused
// multiply-add, double where it is double) and takes the clamped nearest sample where
// the four neighbours are not all inside the source, so every level gives the same bits.
#include <regdesc/image/affine_resampling.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

// The three levels' targets and the baseline: the others would only add build time.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSE4 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "regdesc/image/affine_resampling.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <regdesc/support/simd_kernel_ops-inl.h>

HWY_BEFORE_NAMESPACE();
namespace regdesc {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR && HWY_TARGET != HWY_EMU128
// The float pairs (base[index[p]], base[index[p] + 1]) for p = 0 .. Lanes(d) / 2 - 1, in
// order: one 64-bit load each, straight into the register's halves. On processors whose
// gathers are slow this is cheaper than gathering the two neighbours.
template <class D>
HWY_INLINE hn::VFromD<D> loadPairs(D d, const float* HWY_RESTRICT base,
                                   const std::int32_t* HWY_RESTRICT index) {
  const hn::Half<D> dh;
  if constexpr (hn::MaxLanes(d) == 4) {
#if HWY_ARCH_X86
    // The second pair loads straight into the upper half (movhps): Combine would load
    // it apart and shuffle it in, one more operation a pair.
    (void)dh;
    const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + index[0])));
    return hn::VFromD<D>{_mm_loadh_pi(low, reinterpret_cast<const __m64*>(base + index[1]))};
#else
    return hn::Combine(d, hn::LoadU(dh, base + index[1]), hn::LoadU(dh, base + index[0]));
#endif
  } else {
    constexpr std::size_t halfPairs = hn::MaxLanes(d) / 4;
    return hn::Combine(d, loadPairs(dh, base, index + halfPairs), loadPairs(dh, base, index));
  }
}

// base[index] in the lanes of mask, 0 elsewhere. Every lane's index lies in the source,
// but the processor's masked gather reads only the lanes it needs.
template <class D, class M, class VI>
HWY_INLINE hn::VFromD<D> gatherWhere(D d, M mask, const float* HWY_RESTRICT base, VI index) {
#if HWY_TARGET == HWY_AVX3
  (void)d;
  return hn::VFromD<D>{_mm512_mask_i32gather_ps(_mm512_setzero_ps(), mask.raw, index.raw, base, 4)};
#elif HWY_TARGET == HWY_AVX2
  (void)d;
  return hn::VFromD<D>{_mm256_mask_i32gather_ps(_mm256_setzero_ps(), base, index.raw, mask.raw, 4)};
#else
  return hn::IfThenElseZero(mask, hn::GatherIndex(d, base, index));
#endif
}

// (1 - fy) ((1 - fx) p00 + right) + fy ((1 - fx) p10 + lowerRight) in double on the
// lanes of one half (h = 0 lower, 1 upper), rounded once to float; right and lowerRight
// are the float products fx p01 and fx p11, as in the plain formula.
template <class D, class V>
HWY_INLINE hn::VFromD<hn::Half<D>> bilinearHalf(D, int h, V fx, V fy, V p00, V right, V p10,
                                                 V lowerRight) {
  const hn::Half<D> dh;
  const hn::Repartition<double, D> dd;
  auto wide = [&](V v) {
    return hn::PromoteTo(dd, h == 0 ? hn::LowerHalf(dh, v) : hn::UpperHalf(dh, v));
  };
  const auto one = hn::Set(dd, 1.0);
  const auto dfx = wide(fx), dfy = wide(fy);
  const auto leftWeight = hn::Sub(one, dfx);
  const auto top = hn::Add(hn::Mul(leftWeight, wide(p00)), wide(right));
  const auto bottom = hn::Add(hn::Mul(leftWeight, wide(p10)), wide(lowerRight));
  return hn::DemoteTo(dh, hn::Add(hn::Mul(hn::Sub(one, dfy), top), hn::Mul(dfy, bottom)));
}

// Columns: the source is stored column by column. A neighbour pair in memory is then
// (left, below) and (right, below right) instead of (left, right) and (below, below
// right); the formula is the same. The caller has checked that the source is one block
// with 32-bit sample indices (vectorPathFits).
template <bool Columns>
HWY_INLINE void resampleRowVectors(const SourcePlane& s, const AffineRow& r, float* HWY_RESTRICT out) {
  const hn::ScalableTag<float> d;
  const hn::RebindToSigned<decltype(d)> di;
  using V = hn::Vec<decltype(d)>;
  constexpr std::size_t maxLanes = hn::MaxLanes(d);
  const std::int64_t lanes = static_cast<std::int64_t>(hn::Lanes(d));
  const float* HWY_RESTRICT base = s.rows[0];
  const std::int64_t lineLength = Columns ? s.height : s.width;
  const V x = hn::Set(d, r.x), y = hn::Set(d, r.y);
  const V a11 = hn::Set(d, r.a11), a21 = hn::Set(d, r.a21);
  const V a12i = hn::Set(d, r.a12i), a22i = hn::Set(d, r.a22i);
  const V zero = hn::Zero(d);
  const V lastX = hn::Set(d, static_cast<float>(s.width - 1));
  const V lastY = hn::Set(d, static_cast<float>(s.height - 1));
  const auto stride = hn::Set(di, static_cast<std::int32_t>(lineLength));
  const auto laneIndex = hn::Iota(di, 0);
  HWY_ALIGN std::int32_t indices[maxLanes];
  for (std::int64_t k = 0; k < r.count; k += lanes) {
    const std::int64_t left = std::min(r.count - k, lanes);
    const auto active = hn::FirstN(d, static_cast<std::size_t>(left));
    const auto j = hn::Set(di, static_cast<std::int32_t>(r.firstColumn + k));
    const V fj = hn::ConvertTo(d, hn::Add(j, laneIndex));
    const V X = hn::Add(hn::Add(x, hn::Mul(a11, fj)), a12i);
    const V Y = hn::Add(hn::Add(y, hn::Mul(a21, fj)), a22i);
    const V Xf = hn::Floor(X), Yf = hn::Floor(Y);
    const auto inside = hn::And(active, hn::And(hn::And(Xf >= zero, Xf < lastX),
                                                hn::And(Yf >= zero, Yf < lastY)));
    // The floors clamped into the source (Max puts NaN at 0, as the plain floor's
    // INT_MIN is clamped): the neighbour itself inside, the clamped sample outside.
    const V Xc = hn::Min(hn::Max(Xf, zero), lastX);
    const V Yc = hn::Min(hn::Max(Yf, zero), lastY);
    const auto line = truncateInRange(di, Columns ? Xc : Yc);
    const auto index = hn::Add(hn::Mul(line, stride), truncateInRange(di, Columns ? Yc : Xc));
    V result = zero;
    const auto outside = hn::AndNot(inside, active);
    if (!hn::AllFalse(d, outside)) result = gatherWhere(d, outside, base, index);
    if (!hn::AllFalse(d, inside)) {
      // Lanes outside read the first pair instead, which always exists; inside, the
      // right neighbour and the line after exist.
      hn::Store(hn::IfThenElseZero(hn::RebindMask(di, inside), index), di, indices);
      const std::int32_t* second = indices + maxLanes / 2;
      // Both lines of the first half of the lanes, then of the second: fewer indices
      // live at once.
      const V top0 = loadPairs(d, base, indices), next0 = loadPairs(d, base + lineLength, indices);
      const V top1 = loadPairs(d, base, second), next1 = loadPairs(d, base + lineLength, second);
      const V p00 = hn::ConcatEven(d, top1, top0), p11 = hn::ConcatOdd(d, next1, next0);
      const V topOdd = hn::ConcatOdd(d, top1, top0), nextEven = hn::ConcatEven(d, next1, next0);
      const V p01 = Columns ? nextEven : topOdd;
      const V p10 = Columns ? topOdd : nextEven;
      const V fx = hn::Sub(X, Xf), fy = hn::Sub(Y, Yf);
      const V right = hn::Mul(fx, p01);
      const V lowerRight = hn::Mul(fx, p11);
      const V bilinearValues = hn::Combine(d, bilinearHalf(d, 1, fx, fy, p00, right, p10, lowerRight),
                                           bilinearHalf(d, 0, fx, fy, p00, right, p10, lowerRight));
      result = hn::IfThenElse(inside, bilinearValues, result);
    }
    if (left == lanes) {
      hn::StoreU(result, d, out + k);
    } else {
#if HWY_TARGET <= HWY_AVX2
      // A masked store, which touches only the row's own samples.
      hn::BlendedStore(result, active, d, out + k);
#else
      // The emulated masked store would read past the row: the last lanes one by one.
      HWY_ALIGN float values[maxLanes];
      hn::Store(result, d, values);
      std::copy(values, values + left, out + k);
#endif
    }
  }
}

void resampleRows(const SourcePlane& s, const AffineRow& r, float* out) {
  resampleRowVectors<false>(s, r, out);
}

void resampleColumns(const SourcePlane& s, const AffineRow& r, float* out) {
  resampleRowVectors<true>(s, r, out);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace regdesc
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <cmath>
#include <numbers>

#include <regdesc/image/sample_arithmetic.h>
#include <regdesc/support/simd_kernels.h>

namespace regdesc {

namespace {

// Sources whose samples a vector path may address as one block: rows stored one after
// another, 32-bit sample indices, and sides that floats hold exactly.
constexpr std::int64_t max_vector_side = std::int64_t{1} << 24;
constexpr std::int64_t max_vector_samples = (std::int64_t{1} << 31) - 1;

bool vectorPathFits(const SourcePlane& s, const AffineRow& r) {
  if (s.width < 2 || s.height < 2 || s.width >= max_vector_side || s.height >= max_vector_side)
    return false;
  if (s.width * s.height > max_vector_samples) return false;
  // Lines (rows, or columns when transposed) one after another.
  const std::int64_t lines = s.transposed ? s.width : s.height;
  const std::int64_t lineLength = s.transposed ? s.height : s.width;
  if (s.rows[lines - 1] != s.rows[0] + (lines - 1) * lineLength) return false;
  const std::int64_t lastColumn = r.firstColumn + r.count - 1;
  return r.firstColumn > -max_vector_side && lastColumn < max_vector_side;
}

// One sample by the plain formula.
inline float sampleAt(const SourcePlane& s, float X, float Y) {
  const int ix = floorToInt(X), iy = floorToInt(Y);
  if (s.transposed) {
    if (ix >= 0 && ix < s.width - 1 && iy >= 0 && iy < s.height - 1)
      return bilinearTransposed(s.rows, ix, iy, X - ix, Y - iy);
    return s.rows[clampIndex(ix, s.width - 1)][clampIndex(iy, s.height - 1)];
  }
  if (ix >= 0 && ix < s.width - 1 && iy >= 0 && iy < s.height - 1)
    return bilinear(s.rows, ix, iy, X - ix, Y - iy);
  return s.rows[clampIndex(iy, s.height - 1)][clampIndex(ix, s.width - 1)];
}

}  // namespace

void resampleAffineRowPlain(const SourcePlane& s, const AffineRow& r, float* out) {
  for (std::int64_t k = 0; k < r.count; ++k) {
    const float fj = static_cast<float>(r.firstColumn + k);
    const float X = r.x + r.a11 * fj + r.a12i;
    const float Y = r.y + r.a21 * fj + r.a22i;
    out[k] = sampleAt(s, X, Y);
  }
}

AffineMatrix rotationMatrix(float sx, float sy, float angle) {
  const double theta = angle * 2 * std::numbers::pi / 360;  // double, as the matrix below
  return {static_cast<float>(std::cos(theta) / sx), static_cast<float>(std::sin(theta) / sy),
          static_cast<float>(-std::sin(theta) / sx), static_cast<float>(std::cos(theta) / sy)};
}

void resampleAffine(const SourcePlane& source, float x, float y, const AffineMatrix& m,
                    float* const* rows, std::int64_t width, std::int64_t height, SimdLevel level) {
  const std::int64_t hw = width / 2 - (width % 2 == 0 ? 1 : 0);
  const std::int64_t hh = height / 2 - (height % 2 == 0 ? 1 : 0);
  for (std::int64_t i = -hh; i <= hh; ++i) {
    const float fi = static_cast<float>(i);
    const AffineRow row{x, y, m.a11, m.a21, m.a12 * fi, m.a22 * fi, -hw, 2 * hw + 1};
    resampleAffineRow(source, row, rows[hh + i], level);
  }
}

void resampleAffineRow(const SourcePlane& s, const AffineRow& r, float* out, SimdLevel level) {
  static const auto rowKernels = REGDESC_LEVEL_KERNELS(resampleAffineRowPlain, resampleRows);
  static const auto columnKernels = REGDESC_LEVEL_KERNELS(resampleAffineRowPlain, resampleColumns);
  level = std::min(level, processorSimdLevel());
  if (!vectorPathFits(s, r)) level = SimdLevel::plain;
  (s.transposed ? columnKernels : rowKernels).at(level)(s, r, out);
}

}  // namespace regdesc
#endif  // HWY_ONCE
