// The SIFT-grid sampler's kernels, written once over Highway's vectors: this file is
// compiled again for every target by foreach_target (SSSE3, AVX2 and AVX-512; the
// levels' targets). Every lane computes what the scalar forms below compute, with the
// same operations in the same order.
#include <regdesc/descriptors/sift_grid_kernels.h>

#include <cstdint>
#include <cstring>

#ifndef REGDESC_SIFT_GRID_KERNELS_SCALAR
#define REGDESC_SIFT_GRID_KERNELS_SCALAR
namespace regdesc {
namespace {

constexpr int next_column = sift_ori_bins;
constexpr int next_row = padded_side * sift_ori_bins;

// Grid index of a grid position v > -1: floor(v), written as the grid has always
// computed it (a negative v gives the integer part of v - 1, which is -1 here).
inline int gridIndex(float v) { return static_cast<int>(v) - (v < 0); }

// PlaceInIndex's arithmetic for sample t (SIFT grid, angle within [-pi, pi]) into row.
inline void weightsOf(const GridSamples& s, int t, const RowWeights& row) {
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
  row.weights[t] = static_cast<float>(static_cast<double>(wr0) * (1.0 - fc));
  row.weights[row.stride + t] = wr0 * fc;
  row.weights[2 * row.stride + t] = static_cast<float>(static_cast<double>(wr1) * (1.0 - fc));
  row.weights[3 * row.stride + t] = wr1 * fc;
  row.orientation[2 * t] = 1 - fo;
  row.orientation[2 * t + 1] = fo;
  // oi is 0..8; bin 8 is bin 0 (and the share of its next bin is 0).
  row.first[t] = ((ri + 1) * padded_side + (ci + 1)) * sift_ori_bins + (oi & (sift_ori_bins - 1));
}

// The shares of samples 0 .. count - 1 one bin at a time: bins o and o + 1 (mod 8) of
// the four cells, in PlaceInIndex's order.
inline void addWeightsOneByOne(float* bins, const RowWeights& row, int count) {
  const float* w00 = row.weights;
  const float* w01 = w00 + row.stride;
  const float* w10 = w01 + row.stride;
  const float* w11 = w10 + row.stride;
  for (int t = 0; t < count; ++t) {
    const int first = row.first[t];
    const int cell = first & ~(sift_ori_bins - 1);
    float* b0 = bins + first;
    float* b1 = bins + cell + ((first + 1) & (sift_ori_bins - 1));
    const float keep = row.orientation[2 * t], fo = row.orientation[2 * t + 1];
    b0[0] += w00[t] * keep;
    b1[0] += w00[t] * fo;
    b0[next_column] += w01[t] * keep;
    b1[next_column] += w01[t] * fo;
    b0[next_row] += w10[t] * keep;
    b1[next_row] += w10[t] * fo;
    b0[next_row + next_column] += w11[t] * keep;
    b1[next_row + next_column] += w11[t] * fo;
  }
}

// Lane tables of the AVX-512 addition: for a sample whose first orientation bin is o,
// lane o of a cell takes the factor 1 - fo (index 0 of the pair) and lane (o + 1) mod 8
// the factor fo (index 1); only those two lanes change.
struct OrientationLanes {
  alignas(32) std::int32_t index[sift_ori_bins][sift_ori_bins];
  std::uint8_t lanes[sift_ori_bins];
  OrientationLanes() {
    for (int o = 0; o < sift_ori_bins; ++o) {
      const int next = (o + 1) % sift_ori_bins;
      lanes[o] = static_cast<std::uint8_t>((1u << o) | (1u << next));
      for (int lane = 0; lane < sift_ori_bins; ++lane) index[o][lane] = lane == next ? 1 : 0;
    }
  }
};
const OrientationLanes orientation_lanes;

}  // namespace
}  // namespace regdesc
#endif

// The three levels' targets and the baseline: the others would only add build time.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSE4 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "regdesc/descriptors/sift_grid_kernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <regdesc/support/simd_kernel_ops-inl.h>

HWY_BEFORE_NAMESPACE();
namespace regdesc {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void gridPositions(float* rx, float* cx, const float* sinColumn, const float* cosColumn, int columns, float b,
                   float csdy, float sndy, int* kFirst, int* kLast) {
  const hn::ScalableTag<float> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  static_assert(hn::MaxLanes(d) <= grid_row_slack, "the rows hold a last whole vector");
  const auto scale = hn::Set(d, b), h = hn::Set(d, (sift_index_size - 1) / 2.0f);
  const auto lower = hn::Set(d, -1.0f), upper = hn::Set(d, static_cast<float>(sift_index_size));
  const auto rowCos = hn::Set(d, csdy), rowSin = hn::Set(d, sndy);
  *kFirst = 0;
  *kLast = -1;
  for (int k = 0; k < columns; k += lanes) {
    const auto r = hn::Add(hn::Mul(scale, hn::Sub(rowCos, hn::LoadU(d, sinColumn + k))), h);
    const auto c = hn::Add(hn::Mul(scale, hn::Add(hn::LoadU(d, cosColumn + k), rowSin)), h);
    hn::StoreU(r, d, rx + k);
    hn::StoreU(c, d, cx + k);
    const auto inside = hn::And(hn::And(hn::And(r > lower, r < upper), hn::And(c > lower, c < upper)),
                                hn::FirstN(d, static_cast<std::size_t>(columns - k)));
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, inside, bytes);
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    if (bits == 0) continue;
    if (*kLast < 0) *kFirst = k + __builtin_ctzll(bits);
    *kLast = k + 63 - __builtin_clzll(bits);
  }
}

#if HWY_TARGET != HWY_SCALAR
// (float)((double)a * (1.0 - (double)f)) of every lane: each product rounded once in
// double, then to float, as weightsOf does it.
template <class D, class V>
HWY_INLINE V mulOneMinusInDouble(D d, V a, V f) {
  const hn::Half<D> dh;
  const hn::Repartition<double, D> dd;
  const auto one = hn::Set(dd, 1.0);
  const auto low = hn::Mul(hn::PromoteTo(dd, hn::LowerHalf(dh, a)), hn::Sub(one, hn::PromoteTo(dd, hn::LowerHalf(dh, f))));
  const auto high = hn::Mul(hn::PromoteTo(dd, hn::UpperHalf(dh, a)), hn::Sub(one, hn::PromoteTo(dd, hn::UpperHalf(dh, f))));
  return hn::Combine(d, hn::DemoteTo(dh, high), hn::DemoteTo(dh, low));
}

// weightsOf for the lanes of one vector, samples t .. t + Lanes(d) - 1; ori and m
// hold 0 in lanes past the run.
template <class D, class V>
HWY_INLINE void weightsOfVector(D d, const GridSamples& s, int t, V ori, V mLoaded, const RowWeights& row) {
  const hn::RebindToSigned<D> di;
  const V zero = hn::Zero(d), range = hn::Set(d, sift_range);
  V o = hn::Sub(ori, hn::Set(d, s.angle));
  o = hn::Add(o, hn::IfThenElseZero(o < zero, range));
  const auto usable = hn::And(o >= zero, o <= range);
  const V m = hn::IfThenElseZero(usable, mLoaded);
  o = hn::IfThenElseZero(usable, o);
  const V rx = hn::LoadU(d, s.rx + t), cx = hn::LoadU(d, s.cx + t);
  const V ob = hn::Div(hn::Mul(hn::Set(d, static_cast<float>(sift_ori_bins)), o), range);
  const auto ri = truncateLessOneBelowZero(di, rx);
  const auto ci = truncateLessOneBelowZero(di, cx);
  const auto oi = truncateInRange(di, ob);
  const V fr = hn::Sub(rx, hn::ConvertTo(d, ri));
  const V fc = hn::Sub(cx, hn::ConvertTo(d, ci));
  const V fo = hn::Sub(ob, hn::ConvertTo(d, oi));
  const V wr0 = mulOneMinusInDouble(d, m, fr);
  const V wr1 = hn::Mul(m, fr);
  hn::StoreU(mulOneMinusInDouble(d, wr0, fc), d, row.weights + t);
  hn::StoreU(hn::Mul(wr0, fc), d, row.weights + row.stride + t);
  hn::StoreU(mulOneMinusInDouble(d, wr1, fc), d, row.weights + 2 * row.stride + t);
  hn::StoreU(hn::Mul(wr1, fc), d, row.weights + 3 * row.stride + t);
  hn::StoreInterleaved2(hn::Sub(hn::Set(d, 1.0f), fo), fo, d, row.orientation + 2 * t);
  const auto one = hn::Set(di, 1);
  const auto rowIndex = hn::Add(ri, one), column = hn::Add(ci, one);
  static_assert(padded_side == 6 && sift_ori_bins == 8, "shift arithmetic assumes the SIFT grid");
  // (row * 6 + column) * 8
  const auto rowTimesSix = hn::Add(hn::ShiftLeft<2>(rowIndex), hn::ShiftLeft<1>(rowIndex));
  const auto cell = hn::ShiftLeft<3>(hn::Add(rowTimesSix, column));
  hn::StoreU(hn::Add(cell, hn::And(oi, hn::Set(di, sift_ori_bins - 1))), di, row.first + t);
}
#endif

void rowWeights(const GridSamples& s, int count, const RowWeights& row) {
  int t = 0;
#if HWY_TARGET != HWY_SCALAR
  const hn::ScalableTag<float> d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  for (; t + lanes <= count; t += lanes) {
    weightsOfVector(d, s, t, hn::LoadU(d, s.ori + t), hn::LoadU(d, s.m + t), row);
  }
#if HWY_TARGET <= HWY_AVX2
  if (t < count) {
    // The last samples through loads that read only them; their extra lanes are never
    // added.
    const auto present = hn::FirstN(d, static_cast<std::size_t>(count - t));
    weightsOfVector(d, s, t, hn::MaskedLoad(present, d, s.ori + t), hn::MaskedLoad(present, d, s.m + t), row);
    t = count;
  }
#endif
#endif
  for (; t < count; ++t) weightsOf(s, t, row);
}

void addRowWeights(float* bins, const RowWeights& row, int count) {
#if HWY_TARGET == HWY_AVX3
  // The four cells a sample touches stay in registers while consecutive samples touch
  // the same four. A cell's two shares are its weight times the sample's orientation
  // factors, placed in lanes o and o + 1; a masked addition changes only those two
  // bins, so every bin receives exactly the additions of addWeightsOneByOne, in order.
  const hn::CappedTag<float, sift_ori_bins> d;
  const hn::RebindToSigned<decltype(d)> di;
  const float* w00 = row.weights;
  const float* w01 = w00 + row.stride;
  const float* w10 = w01 + row.stride;
  const float* w11 = w10 + row.stride;
  int base = row.first[0] & ~(sift_ori_bins - 1);
  auto c00 = hn::LoadU(d, bins + base), c01 = hn::LoadU(d, bins + base + next_column);
  auto c10 = hn::LoadU(d, bins + base + next_row), c11 = hn::LoadU(d, bins + base + next_row + next_column);
  for (int t = 0; t < count; ++t) {
    const int first = row.first[t];
    const int here = first & ~(sift_ori_bins - 1), o = first & (sift_ori_bins - 1);
    if (here != base) {
      hn::StoreU(c00, d, bins + base);
      hn::StoreU(c01, d, bins + base + next_column);
      hn::StoreU(c10, d, bins + base + next_row);
      hn::StoreU(c11, d, bins + base + next_row + next_column);
      base = here;
      c00 = hn::LoadU(d, bins + base);
      c01 = hn::LoadU(d, bins + base + next_column);
      c10 = hn::LoadU(d, bins + base + next_row);
      c11 = hn::LoadU(d, bins + base + next_row + next_column);
    }
    // (1 - fo, fo, ...) spread to lanes o and o + 1.
    const auto factors = hn::TableLookupLanes(hn::LoadU(d, row.orientation + 2 * t),
                                              hn::IndicesFromVec(d, hn::Load(di, orientation_lanes.index[o])));
    const auto lanes = hn::LoadMaskBits(d, &orientation_lanes.lanes[o]);
    c00 = hn::IfThenElse(lanes, hn::Add(c00, hn::Mul(hn::Set(d, w00[t]), factors)), c00);
    c01 = hn::IfThenElse(lanes, hn::Add(c01, hn::Mul(hn::Set(d, w01[t]), factors)), c01);
    c10 = hn::IfThenElse(lanes, hn::Add(c10, hn::Mul(hn::Set(d, w10[t]), factors)), c10);
    c11 = hn::IfThenElse(lanes, hn::Add(c11, hn::Mul(hn::Set(d, w11[t]), factors)), c11);
  }
  hn::StoreU(c00, d, bins + base);
  hn::StoreU(c01, d, bins + base + next_column);
  hn::StoreU(c10, d, bins + base + next_row);
  hn::StoreU(c11, d, bins + base + next_row + next_column);
#else
  // Without masked additions the bins are added one at a time.
  addWeightsOneByOne(bins, row, count);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace regdesc
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <regdesc/support/simd_kernels.h>

namespace regdesc {

namespace {

void gridPositionsPlain(float* rx, float* cx, const float* sinColumn, const float* cosColumn, int columns, float b,
                        float csdy, float sndy, int* kFirst, int* kLast) {
  constexpr float h = (sift_index_size - 1) / 2.0f;
  constexpr float upper = static_cast<float>(sift_index_size);
  for (int k = 0; k < columns; ++k) {
    rx[k] = b * (csdy - sinColumn[k]) + h;
    cx[k] = b * (cosColumn[k] + sndy) + h;
  }
  const auto insideGrid = [&](int k) { return rx[k] > -1 && rx[k] < upper && cx[k] > -1 && cx[k] < upper; };
  int first = 0;
  while (first < columns && !insideGrid(first)) ++first;
  *kFirst = first;
  *kLast = -1;
  if (first == columns) return;
  int last = columns - 1;
  while (!insideGrid(last)) --last;
  *kLast = last;
}

void rowWeightsPlain(const GridSamples& s, int count, const RowWeights& row) {
  for (int t = 0; t < count; ++t) weightsOf(s, t, row);
}

}  // namespace

SiftGridKernels siftGridKernels(SimdLevel level) {
  static const auto positions = REGDESC_LEVEL_KERNELS(gridPositionsPlain, gridPositions);
  static const auto weights = REGDESC_LEVEL_KERNELS(rowWeightsPlain, rowWeights);
  static const auto additions = REGDESC_LEVEL_KERNELS(addWeightsOneByOne, addRowWeights);
  return {positions.at(level), weights.at(level), additions.at(level)};
}

}  // namespace regdesc
#endif  // HWY_ONCE
