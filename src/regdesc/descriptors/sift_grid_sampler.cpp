// Fast SIFT-grid sampling: grid positions a row at a time, bin shares four, eight or
// sixteen samples at a time (SSE2, AVX2, AVX-512, chosen by the caller's vector level),
// additions in sample order on a padded histogram. The paths stay written per
// instruction set: written once over GCC's vector types they ran about a tenth slower at
// the AVX-512 and SSE2 levels (no masked additions or loads, and two comparisons joined
// in a select are computed lane by lane in AVX-512 mask registers).
#include <regdesc/descriptors/sift_grid_sampler.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <regdesc/support/simd_level.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define REGDESC_HAVE_AVX2_PATH 1
#endif

namespace regdesc {

namespace {

// Grid index of a grid position v > -1: floor(v), written as the grid has always
// computed it (a negative v gives the integer part of v - 1, which is -1 here).
inline int gridIndex(float v) { return static_cast<int>(v) - (v < 0); }

// The SIFT grid (4 x 4 cells of 8 bins) with one spare cell on every side, so that
// shares falling just outside the grid need no test: they land in the spare cells,
// which are dropped. Every grid bin receives exactly the additions PlaceInIndex would
// make, in the same order, so the sums are identical.
constexpr int padded_side = sift_index_size + 2;
constexpr int padded_bins = padded_side * padded_side * sift_ori_bins;

inline float* paddedCell(float* bins, int r, int c) {
  return bins + ((r + 1) * padded_side + (c + 1)) * sift_ori_bins;
}

// Per-window scratch rows, kept between calls so that no sample allocates. The column
// arrays are indexed by column offset; the sample arrays by the samples of a row that
// fall inside the grid, in column order.
struct SamplerScratch {
  std::vector<float> sinColumn, cosColumn, rx, cx;
  std::vector<float> m;                          // magnitudes weighted by the mask
  std::vector<float> share;                      // eight bin shares per sample
  std::vector<int> bin;                          // where they go: two per sample
  void resize(int columns) {
    const std::size_t n = static_cast<std::size_t>(columns);
    // Room for a last group of 16 samples.
    for (std::vector<float>* v : {&sinColumn, &cosColumn, &rx, &cx, &m}) v->resize(n + 16);
    share.resize(8 * (n + 16));
    bin.resize(2 * (n + 16));
  }
};

// A run of samples of a row that lie inside the grid, and where their bin shares go.
struct SampleShares {
  const float* m;    // weighted magnitudes
  const float* ori;  // orientations
  const float* rx;   // grid positions, inside (-1, 4)
  const float* cx;
  float angle;
  // Per sample: the offsets in the padded grid of bins (ri, ci, oi) and
  // (ri, ci, oi + 1), orientation wrapped; the other six bins follow from them.
  int* bin;
  // Per sample: the eight (r, c, o) shares in PlaceInIndex order, r outer, o inner.
  float* share;
};

// PlaceInIndex's arithmetic for sample t (SIFT grid, angle within [-pi, pi]).
inline void computeShares(SampleShares& s, int t) {
  float o = s.ori[t] - s.angle;
  o += sift_range * static_cast<float>(o < 0);  // one turn at most
  // An orientation that is not a number adds nothing (its shares become 0).
  const bool usable = static_cast<int>(o >= 0) & static_cast<int>(o <= sift_range);
  const float mt = s.m[t];
  const float m = usable ? mt : 0.0f;
  o = usable ? o : 0.0f;
  const float rx = s.rx[t], cx = s.cx[t];
  const float ob = static_cast<float>(sift_ori_bins) * o / sift_range;
  const int ri = gridIndex(rx), ci = gridIndex(cx), oi = static_cast<int>(ob);
  const float fr = rx - static_cast<float>(ri);
  const float fc = cx - static_cast<float>(ci);
  const float fo = ob - static_cast<float>(oi);
  // Kept in double: these products are rounded once, to float. (A product of two
  // floats is exact in double, so m * fr and wr * fc are plain float products.)
  const float wr0 = static_cast<float>(static_cast<double>(m) * (1.0 - fr));
  const float wr1 = m * fr;
  const float w00 = static_cast<float>(static_cast<double>(wr0) * (1.0 - fc));
  const float w01 = wr0 * fc;
  const float w10 = static_cast<float>(static_cast<double>(wr1) * (1.0 - fc));
  const float w11 = wr1 * fc;
  const float keep = 1 - fo;
  float* share = s.share + 8 * t;
  share[0] = w00 * keep;
  share[1] = w00 * fo;
  share[2] = w01 * keep;
  share[3] = w01 * fo;
  share[4] = w10 * keep;
  share[5] = w10 * fo;
  share[6] = w11 * keep;
  share[7] = w11 * fo;
  const int cell = ((ri + 1) * padded_side + (ci + 1)) * sift_ori_bins;
  // oi is 0..8; bin 8 is bin 0. For oi = 8 the share of bin oi + 1 is 0 and may go
  // anywhere.
  s.bin[2 * t] = cell + (oi & (sift_ori_bins - 1));
  s.bin[2 * t + 1] = cell + ((oi + 1) & (sift_ori_bins - 1));
}

#ifdef __SSE2__
// (float)((double)a * (1.0 - (double)f)) for four lanes: each product rounded once in
// double, then to float, exactly as computeShares does it.
inline __m128 mulOneMinusInDouble(__m128 a, __m128 f) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d low = _mm_mul_pd(_mm_cvtps_pd(a), _mm_sub_pd(one, _mm_cvtps_pd(f)));
  const __m128d high = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)),
                                  _mm_sub_pd(one, _mm_cvtps_pd(_mm_movehl_ps(f, f))));
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// computeShares for samples t .. t + 3; vector and scalar float operations round
// alike, so the shares are the same bits.
inline void computeSharesOf4(SampleShares& s, int t) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 range = _mm_set1_ps(sift_range);
  __m128 o = _mm_sub_ps(_mm_loadu_ps(s.ori + t), _mm_set1_ps(s.angle));
  o = _mm_add_ps(o, _mm_and_ps(_mm_cmplt_ps(o, zero), range));
  const __m128 usable = _mm_and_ps(_mm_cmpge_ps(o, zero), _mm_cmple_ps(o, range));
  const __m128 m = _mm_and_ps(usable, _mm_loadu_ps(s.m + t));
  o = _mm_and_ps(usable, o);
  const __m128 rx = _mm_loadu_ps(s.rx + t), cx = _mm_loadu_ps(s.cx + t);
  const __m128 ob = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(static_cast<float>(sift_ori_bins)), o), range);
  // floor of a grid position above -1: truncation, less 1 below 0 (the mask is -1).
  const __m128i ri = _mm_add_epi32(_mm_cvttps_epi32(rx), _mm_castps_si128(_mm_cmplt_ps(rx, zero)));
  const __m128i ci = _mm_add_epi32(_mm_cvttps_epi32(cx), _mm_castps_si128(_mm_cmplt_ps(cx, zero)));
  const __m128i oi = _mm_cvttps_epi32(ob);
  const __m128 fr = _mm_sub_ps(rx, _mm_cvtepi32_ps(ri));
  const __m128 fc = _mm_sub_ps(cx, _mm_cvtepi32_ps(ci));
  const __m128 fo = _mm_sub_ps(ob, _mm_cvtepi32_ps(oi));
  const __m128 wr0 = mulOneMinusInDouble(m, fr);
  const __m128 wr1 = _mm_mul_ps(m, fr);
  const __m128 w00 = mulOneMinusInDouble(wr0, fc);
  const __m128 w01 = _mm_mul_ps(wr0, fc);
  const __m128 w10 = mulOneMinusInDouble(wr1, fc);
  const __m128 w11 = _mm_mul_ps(wr1, fc);
  const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), fo);
  // Shares by kind, four samples each, turned into eight shares per sample.
  __m128 s0 = _mm_mul_ps(w00, keep), s1 = _mm_mul_ps(w00, fo);
  __m128 s2 = _mm_mul_ps(w01, keep), s3 = _mm_mul_ps(w01, fo);
  __m128 s4 = _mm_mul_ps(w10, keep), s5 = _mm_mul_ps(w10, fo);
  __m128 s6 = _mm_mul_ps(w11, keep), s7 = _mm_mul_ps(w11, fo);
  _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
  _MM_TRANSPOSE4_PS(s4, s5, s6, s7);
  float* share = s.share + 8 * t;
  _mm_storeu_ps(share, s0);
  _mm_storeu_ps(share + 4, s4);
  _mm_storeu_ps(share + 8, s1);
  _mm_storeu_ps(share + 12, s5);
  _mm_storeu_ps(share + 16, s2);
  _mm_storeu_ps(share + 20, s6);
  _mm_storeu_ps(share + 24, s3);
  _mm_storeu_ps(share + 28, s7);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i row = _mm_add_epi32(ri, one);
  const __m128i column = _mm_add_epi32(ci, one);
  // (row * 6 + column) * 8
  const __m128i rowTimesSix = _mm_add_epi32(_mm_slli_epi32(row, 2), _mm_slli_epi32(row, 1));
  static_assert(padded_side == 6 && sift_ori_bins == 8, "shift arithmetic assumes the SIFT grid");
  const __m128i cell = _mm_slli_epi32(_mm_add_epi32(rowTimesSix, column), 3);
  const __m128i mask = _mm_set1_epi32(sift_ori_bins - 1);
  const __m128i bin0 = _mm_add_epi32(cell, _mm_and_si128(oi, mask));
  const __m128i bin1 = _mm_add_epi32(cell, _mm_and_si128(_mm_add_epi32(oi, one), mask));
  // Interleaved: bin0 and bin1 of each sample side by side.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s.bin + 2 * t), _mm_unpacklo_epi32(bin0, bin1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s.bin + 2 * t + 4), _mm_unpackhi_epi32(bin0, bin1));
}
#endif

#ifdef REGDESC_HAVE_AVX2_PATH
// The AVX2 form of computeSharesOf4, eight samples at a time, for processors that have
// it (chosen at run time). Same operations in the same order, so the same bits.
__attribute__((target("avx2"))) inline __m256 mulOneMinusInDouble8(__m256 a, __m256 f) {
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d low = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(a)),
                                    _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_castps256_ps128(f))));
  const __m256d high = _mm256_mul_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(a, 1)),
                                     _mm256_sub_pd(one, _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1))));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
}

// Shares of samples 0 .. count - 1, eight at a time; the last group reads only the
// samples that exist (masked loads) and its extra lanes are never added. The grid
// positions need room for 7 values past count.
__attribute__((target("avx2"))) int computeSharesOf8(SampleShares& s, int count) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 range = _mm256_set1_ps(sift_range);
  const __m256 angle = _mm256_set1_ps(s.angle);
  const __m256 bins = _mm256_set1_ps(static_cast<float>(sift_ori_bins));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i mask = _mm256_set1_epi32(sift_ori_bins - 1);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int t = 0;
  for (; t < count; t += 8) {
    const __m256i present = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - t), lanes);
    __m256 o = _mm256_sub_ps(_mm256_maskload_ps(s.ori + t, present), angle);
    o = _mm256_add_ps(o, _mm256_and_ps(_mm256_cmp_ps(o, zero, _CMP_LT_OQ), range));
    const __m256 usable = _mm256_and_ps(_mm256_cmp_ps(o, zero, _CMP_GE_OQ), _mm256_cmp_ps(o, range, _CMP_LE_OQ));
    const __m256 m = _mm256_and_ps(usable, _mm256_maskload_ps(s.m + t, present));
    o = _mm256_and_ps(usable, o);
    const __m256 rx = _mm256_loadu_ps(s.rx + t), cx = _mm256_loadu_ps(s.cx + t);
    const __m256 ob = _mm256_div_ps(_mm256_mul_ps(bins, o), range);
    const __m256i ri = _mm256_add_epi32(_mm256_cvttps_epi32(rx), _mm256_castps_si256(_mm256_cmp_ps(rx, zero, _CMP_LT_OQ)));
    const __m256i ci = _mm256_add_epi32(_mm256_cvttps_epi32(cx), _mm256_castps_si256(_mm256_cmp_ps(cx, zero, _CMP_LT_OQ)));
    const __m256i oi = _mm256_cvttps_epi32(ob);
    const __m256 fr = _mm256_sub_ps(rx, _mm256_cvtepi32_ps(ri));
    const __m256 fc = _mm256_sub_ps(cx, _mm256_cvtepi32_ps(ci));
    const __m256 fo = _mm256_sub_ps(ob, _mm256_cvtepi32_ps(oi));
    const __m256 wr0 = mulOneMinusInDouble8(m, fr);
    const __m256 wr1 = _mm256_mul_ps(m, fr);
    const __m256 w00 = mulOneMinusInDouble8(wr0, fc);
    const __m256 w01 = _mm256_mul_ps(wr0, fc);
    const __m256 w10 = mulOneMinusInDouble8(wr1, fc);
    const __m256 w11 = _mm256_mul_ps(wr1, fc);
    const __m256 keep = _mm256_sub_ps(_mm256_set1_ps(1.0f), fo);
    const __m256 s0 = _mm256_mul_ps(w00, keep), s1 = _mm256_mul_ps(w00, fo);
    const __m256 s2 = _mm256_mul_ps(w01, keep), s3 = _mm256_mul_ps(w01, fo);
    const __m256 s4 = _mm256_mul_ps(w10, keep), s5 = _mm256_mul_ps(w10, fo);
    const __m256 s6 = _mm256_mul_ps(w11, keep), s7 = _mm256_mul_ps(w11, fo);
    // Transpose: from eight shares by kind to eight shares per sample.
    const __m256 t0 = _mm256_unpacklo_ps(s0, s1), t1 = _mm256_unpackhi_ps(s0, s1);
    const __m256 t2 = _mm256_unpacklo_ps(s2, s3), t3 = _mm256_unpackhi_ps(s2, s3);
    const __m256 t4 = _mm256_unpacklo_ps(s4, s5), t5 = _mm256_unpackhi_ps(s4, s5);
    const __m256 t6 = _mm256_unpacklo_ps(s6, s7), t7 = _mm256_unpackhi_ps(s6, s7);
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    float* share = s.share + 8 * t;
    _mm256_storeu_ps(share, _mm256_permute2f128_ps(u0, u4, 0x20));
    _mm256_storeu_ps(share + 8, _mm256_permute2f128_ps(u1, u5, 0x20));
    _mm256_storeu_ps(share + 16, _mm256_permute2f128_ps(u2, u6, 0x20));
    _mm256_storeu_ps(share + 24, _mm256_permute2f128_ps(u3, u7, 0x20));
    _mm256_storeu_ps(share + 32, _mm256_permute2f128_ps(u0, u4, 0x31));
    _mm256_storeu_ps(share + 40, _mm256_permute2f128_ps(u1, u5, 0x31));
    _mm256_storeu_ps(share + 48, _mm256_permute2f128_ps(u2, u6, 0x31));
    _mm256_storeu_ps(share + 56, _mm256_permute2f128_ps(u3, u7, 0x31));
    const __m256i row = _mm256_add_epi32(ri, one);
    const __m256i column = _mm256_add_epi32(ci, one);
    const __m256i rowTimesSix = _mm256_add_epi32(_mm256_slli_epi32(row, 2), _mm256_slli_epi32(row, 1));
    const __m256i cell = _mm256_slli_epi32(_mm256_add_epi32(rowTimesSix, column), 3);
    const __m256i bin0 = _mm256_add_epi32(cell, _mm256_and_si256(oi, mask));
    const __m256i bin1 = _mm256_add_epi32(cell, _mm256_and_si256(_mm256_add_epi32(oi, one), mask));
    const __m256i low = _mm256_unpacklo_epi32(bin0, bin1), high = _mm256_unpackhi_epi32(bin0, bin1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.bin + 2 * t), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.bin + 2 * t + 8), _mm256_permute2x128_si256(low, high, 0x31));
  }
  return count;
}

// GCC 12's AVX-512 intrinsics start from an undefined vector that its flow analysis
// reports as maybe uninitialised (GCC bug 105593); nothing here reads one.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The AVX-512 path, sixteen samples at a time, for processors that have it (chosen at
// run time): the operations of computeShares in the same order, so the same bits.

// The upper eight lanes of v.
__attribute__((target("avx512f"))) inline __m256 upper(__m512 v) {
  return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(v), 1));
}

// mulOneMinusInDouble for sixteen lanes.
__attribute__((target("avx512f"))) inline __m512 mulOneMinusInDouble16(__m512 a, __m512 f) {
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d low = _mm512_mul_pd(_mm512_cvtps_pd(_mm512_castps512_ps256(a)),
                                    _mm512_sub_pd(one, _mm512_cvtps_pd(_mm512_castps512_ps256(f))));
  const __m512d high = _mm512_mul_pd(_mm512_cvtps_pd(upper(a)), _mm512_sub_pd(one, _mm512_cvtps_pd(upper(f))));
  return _mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(_mm512_cvtpd_ps(low))),
                                             _mm256_castps_pd(_mm512_cvtpd_ps(high)), 1));
}

// Where the AVX-512 path keeps a row's samples between computeWeightsOf16 and
// addWeightedOf: per sample the four cell weights w00, w01, w10, w11 (the shares before
// the orientation split, in four arrays of stride values), the pair (1 - fo, fo) and the
// first bin (cell offset in the padded grid plus oi mod 8). A bin's share is the product
// of its cell weight and its orientation factor, the very product computeShares forms.
struct RowWeights {
  float* weights;      // 4 * stride values
  float* orientation;  // 2 per sample: 1 - fo, fo
  int* first;          // 1 per sample
  std::size_t stride;
};

// PlaceInIndex's arithmetic for samples 0 .. count - 1, sixteen at a time, with the
// operations of computeShares in the same order (double-precision steps in double): the
// same cell weights and orientation factors. The last group reads only the samples that
// exist; the grid positions need room for 15 values past count.
__attribute__((target("avx512f"))) void computeWeightsOf16(const SampleShares& s, int count, const RowWeights& row) {
  const __m512 zero = _mm512_setzero_ps();
  const __m512 range = _mm512_set1_ps(sift_range);
  const __m512 angle = _mm512_set1_ps(s.angle);
  const __m512 bins = _mm512_set1_ps(static_cast<float>(sift_ori_bins));
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i mask = _mm512_set1_epi32(sift_ori_bins - 1);
  // Blocks of four lanes taken alternately from two vectors: blocks 0, 1 or 2, 3.
  const __m512i lowBlocks = _mm512_setr_epi32(0, 1, 2, 3, 16, 17, 18, 19, 4, 5, 6, 7, 20, 21, 22, 23);
  const __m512i highBlocks = _mm512_setr_epi32(8, 9, 10, 11, 24, 25, 26, 27, 12, 13, 14, 15, 28, 29, 30, 31);
  for (int t = 0; t < count; t += 16) {
    const __mmask16 present = count - t >= 16 ? 0xFFFF : static_cast<__mmask16>((1u << (count - t)) - 1);
    __m512 o = _mm512_sub_ps(_mm512_maskz_loadu_ps(present, s.ori + t), angle);
    o = _mm512_add_ps(o, _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(o, zero, _CMP_LT_OQ), range));
    const __mmask16 usable = _mm512_cmp_ps_mask(o, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask(o, range, _CMP_LE_OQ);
    const __m512 m = _mm512_maskz_loadu_ps(present & usable, s.m + t);
    o = _mm512_maskz_mov_ps(usable, o);
    const __m512 rx = _mm512_loadu_ps(s.rx + t), cx = _mm512_loadu_ps(s.cx + t);
    const __m512 ob = _mm512_div_ps(_mm512_mul_ps(bins, o), range);
    const __m512i ri = _mm512_mask_sub_epi32(_mm512_cvttps_epi32(rx), _mm512_cmp_ps_mask(rx, zero, _CMP_LT_OQ),
                                             _mm512_cvttps_epi32(rx), one);
    const __m512i ci = _mm512_mask_sub_epi32(_mm512_cvttps_epi32(cx), _mm512_cmp_ps_mask(cx, zero, _CMP_LT_OQ),
                                             _mm512_cvttps_epi32(cx), one);
    const __m512i oi = _mm512_cvttps_epi32(ob);
    const __m512 fr = _mm512_sub_ps(rx, _mm512_cvtepi32_ps(ri));
    const __m512 fc = _mm512_sub_ps(cx, _mm512_cvtepi32_ps(ci));
    const __m512 fo = _mm512_sub_ps(ob, _mm512_cvtepi32_ps(oi));
    const __m512 wr0 = mulOneMinusInDouble16(m, fr);
    const __m512 wr1 = _mm512_mul_ps(m, fr);
    _mm512_storeu_ps(row.weights + t, mulOneMinusInDouble16(wr0, fc));
    _mm512_storeu_ps(row.weights + row.stride + t, _mm512_mul_ps(wr0, fc));
    _mm512_storeu_ps(row.weights + 2 * row.stride + t, mulOneMinusInDouble16(wr1, fc));
    _mm512_storeu_ps(row.weights + 3 * row.stride + t, _mm512_mul_ps(wr1, fc));
    const __m512 keep = _mm512_sub_ps(_mm512_set1_ps(1.0f), fo);
    const __m512 low = _mm512_unpacklo_ps(keep, fo), high = _mm512_unpackhi_ps(keep, fo);
    _mm512_storeu_ps(row.orientation + 2 * t, _mm512_permutex2var_ps(low, lowBlocks, high));
    _mm512_storeu_ps(row.orientation + 2 * t + 16, _mm512_permutex2var_ps(low, highBlocks, high));
    const __m512i rowIndex = _mm512_add_epi32(ri, one);
    const __m512i column = _mm512_add_epi32(ci, one);
    const __m512i rowTimesSix = _mm512_add_epi32(_mm512_slli_epi32(rowIndex, 2), _mm512_slli_epi32(rowIndex, 1));
    const __m512i cell = _mm512_slli_epi32(_mm512_add_epi32(rowTimesSix, column), 3);
    _mm512_storeu_si512(row.first + t, _mm512_add_epi32(cell, _mm512_and_si512(oi, mask)));
  }
}

// Lane tables of addWeightedOf: for a sample whose first orientation bin is o, lane o
// of a cell takes the factor 1 - fo and lane (o + 1) mod 8 the factor fo.
struct OrientationLanes {
  alignas(32) int index[sift_ori_bins][sift_ori_bins];
  unsigned char lanes[sift_ori_bins];
  OrientationLanes() {
    for (int o = 0; o < sift_ori_bins; ++o) {
      const int next = (o + 1) % sift_ori_bins;
      lanes[o] = static_cast<unsigned char>((1u << o) | (1u << next));
      for (int lane = 0; lane < sift_ori_bins; ++lane) index[o][lane] = lane == next ? 1 : 0;
    }
  }
};
const OrientationLanes orientation_lanes;

// Adds the shares of samples 0 .. count - 1 to bins (the padded grid), in sample order,
// as add() does one bin at a time. The four cells a sample touches stay in registers
// while consecutive samples touch the same four. A cell's two shares are its weight
// times the sample's orientation factors, placed in lanes o and o + 1; a masked addition
// changes only those two bins, so every bin receives exactly the same additions in the
// same order.
// Kept out of line and unspecialised: specialised on the thread's sampler, GCC would
// look up the thread-local address again at every change of cells, spilling registers.
#if defined(__clang__)
#define REGDESC_OUT_OF_LINE noinline
#else
#define REGDESC_OUT_OF_LINE noinline, noclone
#endif
__attribute__((target("avx512f,avx512vl"), REGDESC_OUT_OF_LINE)) void addWeightedOf(float* bins, const RowWeights row,
                                                                                    int count) {
  constexpr int next_column = sift_ori_bins, next_row = padded_side * sift_ori_bins;
  const float* w00 = row.weights;
  const float* w01 = w00 + row.stride;
  const float* w10 = w01 + row.stride;
  const float* w11 = w10 + row.stride;
  int base = row.first[0] & ~(sift_ori_bins - 1);
  __m256 c00 = _mm256_loadu_ps(bins + base), c01 = _mm256_loadu_ps(bins + base + next_column);
  __m256 c10 = _mm256_loadu_ps(bins + base + next_row);
  __m256 c11 = _mm256_loadu_ps(bins + base + next_row + next_column);
  for (int t = 0; t < count; ++t) {
    const int first = row.first[t];
    const int here = first & ~(sift_ori_bins - 1), o = first & (sift_ori_bins - 1);
    if (here != base) {
      _mm256_storeu_ps(bins + base, c00);
      _mm256_storeu_ps(bins + base + next_column, c01);
      _mm256_storeu_ps(bins + base + next_row, c10);
      _mm256_storeu_ps(bins + base + next_row + next_column, c11);
      base = here;
      c00 = _mm256_loadu_ps(bins + base);
      c01 = _mm256_loadu_ps(bins + base + next_column);
      c10 = _mm256_loadu_ps(bins + base + next_row);
      c11 = _mm256_loadu_ps(bins + base + next_row + next_column);
    }
    const __m128 pair = _mm_castsi128_ps(_mm_loadu_si64(row.orientation + 2 * t));  // (1 - fo, fo, 0, 0)
    const __m256 factors = _mm256_permutexvar_ps(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(orientation_lanes.index[o])), _mm256_castps128_ps256(pair));
    const __mmask8 lanes = orientation_lanes.lanes[o];
    c00 = _mm256_mask_add_ps(c00, lanes, c00, _mm256_mul_ps(_mm256_set1_ps(w00[t]), factors));
    c01 = _mm256_mask_add_ps(c01, lanes, c01, _mm256_mul_ps(_mm256_set1_ps(w01[t]), factors));
    c10 = _mm256_mask_add_ps(c10, lanes, c10, _mm256_mul_ps(_mm256_set1_ps(w10[t]), factors));
    c11 = _mm256_mask_add_ps(c11, lanes, c11, _mm256_mul_ps(_mm256_set1_ps(w11[t]), factors));
  }
  _mm256_storeu_ps(bins + base, c00);
  _mm256_storeu_ps(bins + base + next_column, c01);
  _mm256_storeu_ps(bins + base + next_row, c10);
  _mm256_storeu_ps(bins + base + next_row + next_column, c11);
}

// A row's grid positions rx = b (cs dy - sn dx) + 1.5 and cx = b (cs dx + sn dy) + 1.5
// for columns 0 .. columns - 1 (sinColumn, cosColumn: sn dx and cs dx), sixteen at a
// time with the float operations of the plain loop, and the first and last column inside
// the grid (kLast stays -1 when none is). The rows need room for 15 values past columns.
__attribute__((target("avx512f"))) void gridPositionsOf16(float* rx, float* cx, const float* sinColumn,
                                                          const float* cosColumn, int columns, float b,
                                                          float csdy, float sndy, int& kFirst, int& kLast) {
  const __m512 scale = _mm512_set1_ps(b), h = _mm512_set1_ps((sift_index_size - 1) / 2.0f);
  const __m512 lower = _mm512_set1_ps(-1.0f), upper = _mm512_set1_ps(static_cast<float>(sift_index_size));
  const __m512 rowCos = _mm512_set1_ps(csdy), rowSin = _mm512_set1_ps(sndy);
  kFirst = 0;
  kLast = -1;
  for (int k = 0; k < columns; k += 16) {
    const __m512 r = _mm512_add_ps(_mm512_mul_ps(scale, _mm512_sub_ps(rowCos, _mm512_loadu_ps(sinColumn + k))), h);
    const __m512 c = _mm512_add_ps(_mm512_mul_ps(scale, _mm512_add_ps(_mm512_loadu_ps(cosColumn + k), rowSin)), h);
    _mm512_storeu_ps(rx + k, r);
    _mm512_storeu_ps(cx + k, c);
    const unsigned present = columns - k >= 16 ? 0xFFFFu : (1u << (columns - k)) - 1;
    const unsigned inside = present & _mm512_cmp_ps_mask(r, lower, _CMP_GT_OQ) & _mm512_cmp_ps_mask(r, upper, _CMP_LT_OQ) &
                            _mm512_cmp_ps_mask(c, lower, _CMP_GT_OQ) & _mm512_cmp_ps_mask(c, upper, _CMP_LT_OQ);
    if (inside == 0) continue;
    if (kLast < 0) kFirst = k + __builtin_ctz(inside);
    kLast = k + 31 - __builtin_clz(inside);
  }
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// The AVX-512 path also needs AVX-512 VL, which the library's avx512 level does not.
const bool processor_has_avx512vl = __builtin_cpu_supports("avx512vl");
#endif

// The sampler's paths at a vector level (at most the processor's).
bool useAvx512(SimdLevel level) {
#ifdef REGDESC_HAVE_AVX2_PATH
  return level >= SimdLevel::avx512 && processor_has_avx512vl;
#else
  (void)level;
  return false;
#endif
}
bool useAvx2(SimdLevel level) { return level >= SimdLevel::avx2; }
bool useSse2(SimdLevel level) { return level >= SimdLevel::sse2; }

// One descriptor's sampling, a row at a time: prepareRow computes the shares of the
// next row's samples inside the grid, add(t) adds those of sample t.
class SiftGridSampler {
 public:
  void start(const float* vec, const SiftWindow& window, float angle, SimdLevel level) {
    window_ = &window;
    angle_ = angle;
    avx512_ = useAvx512(level);
    avx2_ = useAvx2(level);
    sse2_ = useSse2(level);
    // Kept in double, stored as float: part of the result.
    b_ = static_cast<float>((sift_index_size + 1) / (2.0 * window.R));
    cs_ = std::cos(angle);
    sn_ = std::sin(angle);
    dy_ = window.dyFirst;
    columns_ = window.dxLast - window.dxFirst + 1;
    scratch_.resize(columns_);
    for (int k = 0; k < columns_; ++k) {
      const float dx = static_cast<float>(window.dxFirst + k);
      scratch_.cosColumn[k] = cs_ * dx;
      scratch_.sinColumn[k] = sn_ * dx;
    }
    std::fill_n(bins_, padded_bins, 0.0f);
    for (int r = 0; r < sift_index_size; ++r) {
      for (int c = 0; c < sift_index_size; ++c) {
        std::copy_n(vec + (r * sift_index_size + c) * sift_ori_bins, sift_ori_bins, paddedCell(bins_, r, c));
      }
    }
  }

  // Shares of the next row that has samples inside the grid; their number, 0 at the end.
  int prepareRow() {
    const SiftWindow& window = *window_;
    // The grid offset 1.5 is added in float: for a float v, v + 1.5 rounded once to
    // float equals v + 1.5 rounded to double and then to float (the double sum is exact
    // unless |v| < 2^-30, where both give 1.5).
    constexpr float h = (sift_index_size - 1) / 2.0f;
    constexpr float upper = static_cast<float>(sift_index_size);
    float* const rxRow = scratch_.rx.data();
    float* const cxRow = scratch_.cx.data();
    const float* const sinColumn = scratch_.sinColumn.data();
    const float* const cosColumn = scratch_.cosColumn.data();
    for (; dy_ <= window.dyLast; ++dy_) {
      const int dy = dy_;
      const float csdy = cs_ * static_cast<float>(dy);
      const float sndy = sn_ * static_cast<float>(dy);
      // Grid positions are monotonic along a row (each rounding step is), so the
      // samples inside the grid form one run of columns: find its two ends.
      int kFirst = 0, kLast = -1;
#ifdef REGDESC_HAVE_AVX2_PATH
      if (avx512_) {
        gridPositionsOf16(rxRow, cxRow, sinColumn, cosColumn, columns_, b_, csdy, sndy, kFirst, kLast);
        if (kLast < 0) continue;
      } else
#endif
      {
        for (int k = 0; k < columns_; ++k) {
          rxRow[k] = b_ * (csdy - sinColumn[k]) + h;
          cxRow[k] = b_ * (cosColumn[k] + sndy) + h;
        }
        const auto insideGrid = [&](int k) {
          return rxRow[k] > -1 && rxRow[k] < upper && cxRow[k] > -1 && cxRow[k] < upper;
        };
        while (kFirst < columns_ && !insideGrid(kFirst)) ++kFirst;
        if (kFirst == columns_) continue;
        kLast = columns_ - 1;
        while (!insideGrid(kLast)) --kLast;
      }
      const int count = kLast - kFirst + 1;
      const long long first = window.centreColumn + window.dxFirst + kFirst;  // first column used
      const float* m = window.magnitude[window.centreRow + dy] + first;
      const float* orientationRow = window.orientation[window.centreRow + dy] + first;
      if (dy < window.dyLast) {
        // The next row's samples are asked for while this row is worked on: large
        // regions reach well beyond the caches, and the orientations are read here first.
        constexpr int floats_per_line = 16;
        const float* nextMagnitude = window.magnitude[window.centreRow + dy + 1] + first;
        const float* nextOrientation = window.orientation[window.centreRow + dy + 1] + first;
        for (int k = 0; k < count; k += floats_per_line) {
          __builtin_prefetch(nextMagnitude + k);
          __builtin_prefetch(nextOrientation + k);
        }
      }
      if (window.mask != nullptr) {
        const float* maskRow = window.mask[window.R + dy] + (window.R + window.dxFirst + kFirst);
        float* weighted = scratch_.m.data();
        for (int t = 0; t < count; ++t) weighted[t] = m[t] * maskRow[t];
        m = weighted;
      }
      SampleShares shares{m, orientationRow, rxRow + kFirst, cxRow + kFirst, angle_, scratch_.bin.data(),
                          scratch_.share.data()};
      int t = 0;
#ifdef REGDESC_HAVE_AVX2_PATH
      if (avx512_) {
        computeWeightsOf16(shares, count, rowWeights());
        t = count;
      } else if (avx2_) {
        t = computeSharesOf8(shares, count);
      }
#endif
#ifdef __SSE2__
      if (sse2_) {
        for (; t + 4 <= count; t += 4) computeSharesOf4(shares, t);
      }
#endif
      for (; t < count; ++t) computeShares(shares, t);
      ++dy_;
      return count;
    }
    return 0;
  }

  // Adds the shares of every sample of the prepared row, count of them.
  void addRow(int count) {
#ifdef REGDESC_HAVE_AVX2_PATH
    if (avx512_) {
      addWeightedOf(bins_, rowWeights(), count);
      return;
    }
#endif
    for (int t = 0; t < count; ++t) add(t);
  }

  // Adds the eight shares of sample t of the prepared row.
  void add(int t) {
    constexpr int next_column = sift_ori_bins, next_row = padded_side * sift_ori_bins;
    const float* share = scratch_.share.data() + 8 * t;
    float* b0 = bins_ + scratch_.bin[2 * t];
    float* b1 = bins_ + scratch_.bin[2 * t + 1];
    b0[0] += share[0];
    b1[0] += share[1];
    b0[next_column] += share[2];
    b1[next_column] += share[3];
    b0[next_row] += share[4];
    b1[next_row] += share[5];
    b0[next_row + next_column] += share[6];
    b1[next_row + next_column] += share[7];
  }

#ifdef REGDESC_HAVE_AVX2_PATH
  // The AVX-512 path's arrays, laid out in the scratch space of the shares.
  RowWeights rowWeights() {
    const std::size_t stride = scratch_.share.size() / 8;
    return {scratch_.share.data(), scratch_.share.data() + 4 * stride, scratch_.bin.data(), stride};
  }
#endif

  void finish(float* vec) {
    for (int r = 0; r < sift_index_size; ++r) {
      for (int c = 0; c < sift_index_size; ++c) {
        std::copy_n(paddedCell(bins_, r, c), sift_ori_bins, vec + (r * sift_index_size + c) * sift_ori_bins);
      }
    }
  }

 private:
  const SiftWindow* window_ = nullptr;
  float angle_ = 0, b_ = 0, cs_ = 1, sn_ = 0;
  int dy_ = 0, columns_ = 0;
  bool avx512_ = false, avx2_ = false, sse2_ = false;  // paths for this descriptor
  SamplerScratch scratch_;
  alignas(64) float bins_[padded_bins] = {};
};

}  // namespace

void sampleSiftGrid(float* vec, const SiftWindow& window, float angle, SimdLevel level) {
  static thread_local SiftGridSampler sampler;
  sampler.start(vec, window, angle, std::min(level, processorSimdLevel()));
  for (int count = sampler.prepareRow(); count > 0; count = sampler.prepareRow()) sampler.addRow(count);
  sampler.finish(vec);
}


}  // namespace regdesc
