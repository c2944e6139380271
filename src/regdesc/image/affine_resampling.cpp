// Affine resampling of one destination row: the plain loop and its AVX2 and AVX-512
// forms, chosen by the caller's vector level (SSE2 takes the plain loop). The vector
// forms compute positions, floors and the bilinear formula lane by lane with the plain
// loop's operations (no fused multiply-add, double where it is double), fetch the four
// neighbours, and take the clamped nearest sample where the neighbours are not all
// inside the source, as the plain formula does. They stay written per instruction set:
// their neighbour pairs are loaded straight into registers, which width-generic vectors
// (GCC's vector types) can only do through memory, at two to three times the cost.
#include <regdesc/image/affine_resampling.h>

// GCC 12 reports the deliberately undefined registers inside its own AVX-512 intrinsics
// as "may be used uninitialized" once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <regdesc/image/sample_arithmetic.h>
#include <regdesc/support/simd_level.h>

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

// The four float pairs at base + index[0 .. 3], in order, loaded straight into a
// register.
__attribute__((target("avx2"))) inline __m256 loadFourPairs(const float* base,
                                                            const std::int32_t* index) {
  __m128 q[2];
  for (int k = 0; k < 2; ++k) {
    const __m128 low = _mm_castsi128_ps(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + index[2 * k])));
    q[k] = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(base + index[2 * k + 1]));
  }
  return _mm256_insertf128_ps(_mm256_castps128_ps256(q[0]), q[1], 1);
}

// Floats 0, 2, .., 14 (evenFloats) or 1, 3, .., 15 (oddFloats) of the 16 in a and b.
__attribute__((target("avx2"))) inline __m256 evenFloats(__m256 a, __m256 b) {
  const __m256 mixed = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));  // a0 a2 b0 b2 a4 a6 b4 b6
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}
__attribute__((target("avx2"))) inline __m256 oddFloats(__m256 a, __m256 b) {
  const __m256 mixed = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
}

// Lanes 4h .. 4h + 3 of v, in double.
__attribute__((target("avx2"))) inline __m256d halfInDouble8(__m256 v, int h) {
  return _mm256_cvtps_pd(h == 0 ? _mm256_castps256_ps128(v) : _mm256_extractf128_ps(v, 1));
}

// Lanes 8h .. 8h + 7 of v.
__attribute__((target("avx512f"))) inline __m256 halfOf16(__m512 v, int h) {
  return h == 0 ? _mm512_castps512_ps256(v)
                : _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
}

__attribute__((target("avx2"))) void resampleRow8(const SourcePlane& s, const AffineRow& r,
                                                  float* out) {
  const float* base = s.rows[0];
  const __m256 x = _mm256_set1_ps(r.x), y = _mm256_set1_ps(r.y);
  const __m256 a11 = _mm256_set1_ps(r.a11), a21 = _mm256_set1_ps(r.a21);
  const __m256 a12i = _mm256_set1_ps(r.a12i), a22i = _mm256_set1_ps(r.a22i);
  const __m256 zero = _mm256_setzero_ps();
  const __m256 lastX = _mm256_set1_ps(static_cast<float>(s.width - 1));
  const __m256 lastY = _mm256_set1_ps(static_cast<float>(s.height - 1));
  const __m256i stride = _mm256_set1_epi32(static_cast<int>(s.width));
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256d one = _mm256_set1_pd(1.0);
  alignas(32) float values[8];
  alignas(32) std::int32_t indices[8];
  for (std::int64_t k = 0; k < r.count; k += 8) {
    const int left = static_cast<int>(r.count - k < 8 ? r.count - k : 8);
    const __m256 active = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(left), lanes));
    const int j = static_cast<int>(r.firstColumn + k);
    const __m256 fj = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(j), lanes));
    const __m256 X = _mm256_add_ps(_mm256_add_ps(x, _mm256_mul_ps(a11, fj)), a12i);
    const __m256 Y = _mm256_add_ps(_mm256_add_ps(y, _mm256_mul_ps(a21, fj)), a22i);
    const __m256 Xf = _mm256_floor_ps(X), Yf = _mm256_floor_ps(Y);
    const __m256 inside = _mm256_and_ps(
        _mm256_and_ps(active, _mm256_and_ps(_mm256_cmp_ps(Xf, zero, _CMP_GE_OQ),
                                            _mm256_cmp_ps(Xf, lastX, _CMP_LT_OQ))),
        _mm256_and_ps(_mm256_cmp_ps(Yf, zero, _CMP_GE_OQ), _mm256_cmp_ps(Yf, lastY, _CMP_LT_OQ)));
    // The floors clamped into the source (max puts NaN at 0, as the plain floor's
    // INT_MIN is clamped): the neighbour itself inside, the clamped sample outside.
    const __m256 Xc = _mm256_min_ps(_mm256_max_ps(Xf, zero), lastX);
    const __m256 Yc = _mm256_min_ps(_mm256_max_ps(Yf, zero), lastY);
    const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(Yc), stride),
                                           _mm256_cvttps_epi32(Xc));
    const __m256 outside = _mm256_andnot_ps(inside, active);
    __m256 result = zero;
    if (_mm256_movemask_ps(outside) != 0)
      result = _mm256_mask_i32gather_ps(zero, base, index, outside, 4);
    if (_mm256_movemask_ps(inside) != 0) {
      // The neighbour pairs (left, right) of each lane, one 64-bit load each, lane by
      // lane: cheaper than gathers on processors whose gathers are slow. Lanes outside
      // read the first pair instead, which always exists.
      _mm256_store_si256(reinterpret_cast<__m256i*>(indices),
                         _mm256_and_si256(index, _mm256_castps_si256(inside)));
      const __m256 top0 = loadFourPairs(base, indices), top1 = loadFourPairs(base, indices + 4);
      const __m256 bottom0 = loadFourPairs(base + s.width, indices);
      const __m256 bottom1 = loadFourPairs(base + s.width, indices + 4);
      const __m256 p00 = evenFloats(top0, top1), p01 = oddFloats(top0, top1);
      const __m256 p10 = evenFloats(bottom0, bottom1), p11 = oddFloats(bottom0, bottom1);
      const __m256 fx = _mm256_sub_ps(X, Xf), fy = _mm256_sub_ps(Y, Yf);
      const __m256 right = _mm256_mul_ps(fx, p01);  // float products, as in the formula
      const __m256 lowerRight = _mm256_mul_ps(fx, p11);
      __m128 halves[2];
      for (int h = 0; h < 2; ++h) {
        auto part = [h](__m256 v) __attribute__((target("avx2"))) { return halfInDouble8(v, h); };
        const __m256d dfx = part(fx), dfy = part(fy);
        const __m256d leftWeight = _mm256_sub_pd(one, dfx);
        const __m256d top = _mm256_add_pd(_mm256_mul_pd(leftWeight, part(p00)), part(right));
        const __m256d bottom =
            _mm256_add_pd(_mm256_mul_pd(leftWeight, part(p10)), part(lowerRight));
        const __m256d value = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, dfy), top),
                                            _mm256_mul_pd(dfy, bottom));
        halves[h] = _mm256_cvtpd_ps(value);
      }
      result = _mm256_blendv_ps(result, _mm256_set_m128(halves[1], halves[0]), inside);
    }
    if (left == 8) {
      _mm256_storeu_ps(out + k, result);
    } else {
      _mm256_store_ps(values, result);
      for (int lane = 0; lane < left; ++lane) out[k + lane] = values[lane];
    }
  }
}

// The eight float pairs at base + index[0 .. 7], in order, loaded straight into
// registers.
__attribute__((target("avx512f"))) inline __m512 loadPairs(const float* base,
                                                           const std::int32_t* index) {
  __m128 q[4];
  for (int k = 0; k < 4; ++k) {
    const __m128 low = _mm_castsi128_ps(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + index[2 * k])));
    q[k] = _mm_loadh_pi(low, reinterpret_cast<const __m64*>(base + index[2 * k + 1]));
  }
  const __m256 lowHalf = _mm256_insertf128_ps(_mm256_castps128_ps256(q[0]), q[1], 1);
  const __m256 highHalf = _mm256_insertf128_ps(_mm256_castps128_ps256(q[2]), q[3], 1);
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_castps_pd(lowHalf)),
                                             _mm256_castps_pd(highHalf), 1));
}

// Columns: the source is stored column by column. A neighbour pair in memory is then
// (left, below) and (right, below right) instead of (left, right) and (below, below
// right); the formula is the same.
template <bool Columns>
__attribute__((target("avx512f"))) void resampleRow16(const SourcePlane& s, const AffineRow& r,
                                                      float* out) {
  const float* base = s.rows[0];
  const __m512 x = _mm512_set1_ps(r.x), y = _mm512_set1_ps(r.y);
  const __m512 a11 = _mm512_set1_ps(r.a11), a21 = _mm512_set1_ps(r.a21);
  const __m512 a12i = _mm512_set1_ps(r.a12i), a22i = _mm512_set1_ps(r.a22i);
  const __m512 zero = _mm512_setzero_ps();
  const __m512 lastX = _mm512_set1_ps(static_cast<float>(s.width - 1));
  const __m512 lastY = _mm512_set1_ps(static_cast<float>(s.height - 1));
  const std::int64_t lineLength = Columns ? s.height : s.width;
  const __m512i stride = _mm512_set1_epi32(static_cast<int>(lineLength));
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512d one = _mm512_set1_pd(1.0);
  alignas(64) std::int32_t indices[16];
  for (std::int64_t k = 0; k < r.count; k += 16) {
    const int left = static_cast<int>(r.count - k < 16 ? r.count - k : 16);
    const __mmask16 active = static_cast<__mmask16>((1u << left) - 1);
    const int j = static_cast<int>(r.firstColumn + k);
    const __m512 fj = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(j), lanes));
    const __m512 X = _mm512_add_ps(_mm512_add_ps(x, _mm512_mul_ps(a11, fj)), a12i);
    const __m512 Y = _mm512_add_ps(_mm512_add_ps(y, _mm512_mul_ps(a21, fj)), a22i);
    const __m512 Xf = _mm512_roundscale_ps(X, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const __m512 Yf = _mm512_roundscale_ps(Y, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    __mmask16 inside = _mm512_mask_cmp_ps_mask(active, Xf, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, Xf, lastX, _CMP_LT_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, Yf, zero, _CMP_GE_OQ);
    inside = _mm512_mask_cmp_ps_mask(inside, Yf, lastY, _CMP_LT_OQ);
    // The floors clamped into the source (max puts NaN at 0, as the plain floor's
    // INT_MIN is clamped): the neighbour itself inside, the clamped sample outside.
    const __m512 Xc = _mm512_min_ps(_mm512_max_ps(Xf, zero), lastX);
    const __m512 Yc = _mm512_min_ps(_mm512_max_ps(Yf, zero), lastY);
    const __m512i line = _mm512_cvttps_epi32(Columns ? Xc : Yc);
    const __m512i index =
        _mm512_add_epi32(_mm512_mullo_epi32(line, stride), _mm512_cvttps_epi32(Columns ? Yc : Xc));
    __m512 clamped = zero;
    if (inside != active) clamped = _mm512_mask_i32gather_ps(zero, active, index, base, 4);
    if (inside == 0) {
      _mm512_mask_storeu_ps(out + k, active, clamped);
      continue;
    }
    // Each neighbour pair is one 64-bit load, read lane by lane: cheaper than gathers
    // on processors whose gathers are slow. Lanes outside read the first pair instead,
    // which always exists; inside, the right neighbour and the row below exist.
    _mm512_store_si512(indices, _mm512_maskz_mov_epi32(inside, index));
    const __m512 fx = _mm512_sub_ps(X, Xf), fy = _mm512_sub_ps(Y, Yf);
    __m256 halves[2];
    for (int h = 0; h < 2; ++h) {
      const __m512i top = _mm512_castps_si512(loadPairs(base, indices + 8 * h));
      const __m512i bottom = _mm512_castps_si512(loadPairs(base + lineLength, indices + 8 * h));
      // Low and high halves of the two pairs.
      const __m256 topLow = _mm256_castsi256_ps(_mm512_cvtepi64_epi32(top));
      const __m256 topHigh =
          _mm256_castsi256_ps(_mm512_cvtepi64_epi32(_mm512_srli_epi64(top, 32)));
      const __m256 bottomLow = _mm256_castsi256_ps(_mm512_cvtepi64_epi32(bottom));
      const __m256 bottomHigh =
          _mm256_castsi256_ps(_mm512_cvtepi64_epi32(_mm512_srli_epi64(bottom, 32)));
      const __m256 p00 = topLow, p11 = bottomHigh;
      const __m256 p01 = Columns ? bottomLow : topHigh;
      const __m256 p10 = Columns ? topHigh : bottomLow;
      const __m256 fxh = halfOf16(fx, h);
      const __m512d dfx = _mm512_cvtps_pd(fxh), dfy = _mm512_cvtps_pd(halfOf16(fy, h));
      const __m512d right = _mm512_cvtps_pd(_mm256_mul_ps(fxh, p01));  // float products
      const __m512d lowerRight = _mm512_cvtps_pd(_mm256_mul_ps(fxh, p11));
      const __m512d leftWeight = _mm512_sub_pd(one, dfx);
      const __m512d topValue = _mm512_add_pd(_mm512_mul_pd(leftWeight, _mm512_cvtps_pd(p00)), right);
      const __m512d bottomValue =
          _mm512_add_pd(_mm512_mul_pd(leftWeight, _mm512_cvtps_pd(p10)), lowerRight);
      const __m512d value = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(one, dfy), topValue),
                                          _mm512_mul_pd(dfy, bottomValue));
      halves[h] = _mm512_cvtpd_ps(value);
    }
    const __m512 bilinearValues = _mm512_castpd_ps(_mm512_insertf64x4(
        _mm512_castps_pd(_mm512_castps256_ps512(halves[0])), _mm256_castps_pd(halves[1]), 1));
    _mm512_mask_storeu_ps(out + k, active, _mm512_mask_blend_ps(inside, clamped, bilinearValues));
  }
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
  level = std::min(level, processorSimdLevel());
  if (level >= SimdLevel::avx2 && vectorPathFits(s, r)) {
    if (level == SimdLevel::avx512 && s.transposed) {
      resampleRow16<true>(s, r, out);
      return;
    }
    if (level == SimdLevel::avx512) {
      resampleRow16<false>(s, r, out);
      return;
    }
    if (!s.transposed) {
      resampleRow8(s, r, out);
      return;
    }
  }
  resampleAffineRowPlain(s, r, out);
}

}  // namespace regdesc
