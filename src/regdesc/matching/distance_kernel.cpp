// Nearest-neighbour search kernels, written once over Highway's vectors: this file is
// included again for every target by foreach_target (SSSE3, AVX2 and AVX-512; the
// levels' targets) and chosen by the caller's vector level.
#include <regdesc/matching/distance_kernel.h>

#include <algorithm>
#include <limits>

// The three levels' targets and the baseline: the others would only add build time.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SSE4 | HWY_AVX3_DL)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "regdesc/matching/distance_kernel.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace regdesc {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Panel columns of one tile: the panel part that the rows of a task sweep again and
// again stays near the level-1 cache (larger tiles measured no faster).
constexpr std::size_t tile_bytes = 32 * 1024;

// Register blocking: block_rows x column_vectors accumulators, sized so that the
// accumulators, their products, the panel vectors and a broadcast query value stay in
// registers (32 with AVX-512, 16 otherwise).
template <class D>
constexpr std::size_t lanes_of = hn::MaxLanes(D());
template <class D>
constexpr std::size_t column_vectors = lanes_of<D> >= 16 ? 2 : 4;
template <class D>
constexpr std::size_t block_rows = lanes_of<D> >= 16 ? 6 : 2;

std::size_t tileColumns(std::size_t bytesPerColumn) {
  const std::size_t fitting = tile_bytes / std::max<std::size_t>(bytesPerColumn, 1);
  return std::max(panel_column_multiple, fitting / panel_column_multiple * panel_column_multiple);
}

// Offset of column c's lane in a panel laid out [group][value][16 lanes][width].
inline std::size_t panelOffset(std::size_t c, std::size_t valuesPerColumn, std::size_t width) {
  return ((c / panel_group) * valuesPerColumn * panel_group + c % panel_group) * width;
}

// Takes one vector of candidate distances (columns c .. c+N-1) into the lane state of a
// row: a strictly smaller distance becomes the first (the first moves to second), else
// a strictly smaller one than the second becomes the second.
template <class D, class V>
HWY_INLINE void takeCandidates(D d, V distance, V columnIndices, hn::TFromD<D>* first, hn::TFromD<D>* second,
                               std::int32_t* index) {
  const hn::RebindToSigned<D> di;
  const V f = hn::LoadU(d, first);
  const V s = hn::LoadU(d, second);
  const auto i = hn::LoadU(di, index);
  const auto belowFirst = hn::Lt(distance, f);
  const auto belowSecond = hn::Lt(distance, s);
  hn::StoreU(hn::IfThenElse(belowFirst, f, hn::IfThenElse(belowSecond, distance, s)), d, second);
  hn::StoreU(hn::IfThenElse(belowFirst, distance, f), d, first);
  hn::StoreU(hn::IfThenElse(hn::RebindMask(di, belowFirst), hn::BitCast(di, columnIndices), i), di, index);
}

// Column minima: rows arrive in increasing order, so a strictly smaller distance keeps
// the lowest row among equals.
template <class D, class V>
HWY_INLINE void takeColumnCandidate(D d, V distance, std::int32_t row, hn::TFromD<D>* best,
                                    std::int32_t* bestRow) {
  const hn::RebindToSigned<D> di;
  const V b = hn::LoadU(d, best);
  const auto below = hn::Lt(distance, b);
  hn::StoreU(hn::IfThenElse(below, distance, b), d, best);
  hn::StoreU(hn::IfThenElse(hn::RebindMask(di, below), hn::Set(di, row), hn::LoadU(di, bestRow)), di,
             bestRow);
}

template <typename Distance>
void startLanes(std::size_t rows, std::size_t columns, const LaneNeighbours<Distance>& out) {
  const Distance none = std::numeric_limits<Distance>::has_infinity
                            ? std::numeric_limits<Distance>::infinity()
                            : std::numeric_limits<Distance>::max();
  std::fill(out.first, out.first + rows * panel_group, none);
  std::fill(out.second, out.second + rows * panel_group, none);
  std::fill(out.index, out.index + rows * panel_group, -1);
  if (out.columnBest != nullptr) {
    std::fill(out.columnBest, out.columnBest + columns, none);
    std::fill(out.columnIndex, out.columnIndex + columns, -1);
  }
}

// Products of int16 pairs summed in int32 lanes: a holds the query pair broadcast, b
// the panel pairs of the lanes' columns. The one-lane target has no pairs of int16 in a
// lane, so there the pair is taken apart and its two products added in int32.
#if HWY_TARGET == HWY_SCALAR
struct Int16Pair {
  std::int32_t even, odd;
};
template <class D>
HWY_INLINE Int16Pair loadPairs(D /*d32*/, const std::int16_t* b) {
  return {b[0], b[1]};
}
template <class D>
HWY_INLINE Int16Pair broadcastPair(D /*d32*/, std::int32_t packed) {
  return {static_cast<std::int16_t>(packed & 0xffff), static_cast<std::int16_t>(packed >> 16)};
}
template <class D, class V>
HWY_INLINE V addPairProducts(D d32, Int16Pair a, Int16Pair b, V sum, V& /*oddSum*/) {
  return hn::Add(sum, hn::Set(d32, a.even * b.even + a.odd * b.odd));
}
#else
template <class D>
HWY_INLINE auto loadPairs(D /*d32*/, const std::int16_t* b) {
  return hn::LoadU(hn::Repartition<std::int16_t, D>(), b);
}
template <class D>
HWY_INLINE auto broadcastPair(D d32, std::int32_t packed) {
  return hn::BitCast(hn::Repartition<std::int16_t, D>(), hn::Set(d32, packed));
}
template <class D, class P, class V>
HWY_INLINE V addPairProducts(D d32, P a, P b, V sum, V& oddSum) {
  return hn::ReorderWidenMulAccumulate(d32, a, b, sum, oddSum);
}
#endif

// Rows row .. row+R-1 against the column block starting at column c0.
template <std::size_t R>
HWY_INLINE void byteBlock(const ByteSearch& search, std::size_t row, std::size_t localRow, std::size_t c0,
                          const LaneNeighbours<std::int32_t>& out) {
  const hn::ScalableTag<std::int32_t> d32;
  using V = hn::Vec<decltype(d32)>;
  constexpr std::size_t N = lanes_of<decltype(d32)>;
  constexpr std::size_t C = column_vectors<decltype(d32)>;
  const std::size_t pairs = search.pairs;

  const std::int16_t* columnData[C];
  V acc[R][C];
  V oddAcc[R][C];  // the odd products, on instruction sets that keep them apart
  for (std::size_t v = 0; v < C; ++v) {
    columnData[v] = search.panel + panelOffset(c0 + v * N, pairs, 2);
    const V norms = hn::LoadU(d32, search.panelNorms + c0 + v * N);
    for (std::size_t r = 0; r < R; ++r) {
      acc[r][v] = norms;
      oddAcc[r][v] = hn::Zero(d32);
    }
  }
  const std::int32_t* query = search.queries + row * pairs;
  for (std::size_t p = 0; p < pairs; ++p) {
    decltype(loadPairs(d32, columnData[0])) b[C];
    for (std::size_t v = 0; v < C; ++v) b[v] = loadPairs(d32, columnData[v] + p * 2 * panel_group);
    for (std::size_t r = 0; r < R; ++r) {
      const auto a = broadcastPair(d32, query[r * pairs + p]);
      for (std::size_t v = 0; v < C; ++v) {
        acc[r][v] = addPairProducts(d32, a, b[v], acc[r][v], oddAcc[r][v]);
      }
    }
  }
  for (std::size_t v = 0; v < C; ++v) {
    const std::size_t c = c0 + v * N;
    const V columnIndices = hn::Iota(d32, static_cast<std::int32_t>(c));
    const std::size_t lane = c % panel_group;
    for (std::size_t r = 0; r < R; ++r) {
      acc[r][v] = hn::RearrangeToOddPlusEven(acc[r][v], oddAcc[r][v]);
      const std::size_t state = (localRow + r) * panel_group + lane;
      takeCandidates(d32, acc[r][v], columnIndices, out.first + state, out.second + state, out.index + state);
    }
    if (out.columnBest != nullptr) {
      for (std::size_t r = 0; r < R; ++r) {
        const V full = hn::Add(acc[r][v], hn::Set(d32, search.queryNorms[row + r]));
        takeColumnCandidate(d32, full, static_cast<std::int32_t>(row + r), out.columnBest + c,
                            out.columnIndex + c);
      }
    }
  }
}

template <std::size_t R>
HWY_INLINE void floatBlock(const FloatSearch& search, std::size_t row, std::size_t localRow, std::size_t c0,
                           const LaneNeighbours<float>& out) {
  const hn::ScalableTag<float> df;
  using V = hn::Vec<decltype(df)>;
  constexpr std::size_t N = lanes_of<decltype(df)>;
  constexpr std::size_t C = column_vectors<decltype(df)>;
  const std::size_t length = search.length;

  const float* columnData[C];
  V acc[R][C];
  for (std::size_t v = 0; v < C; ++v) {
    columnData[v] = search.panel + panelOffset(c0 + v * N, length, 1);
    for (std::size_t r = 0; r < R; ++r) acc[r][v] = hn::Zero(df);
  }
  const float* query = search.queries + row * length;
  for (std::size_t k = 0; k < length; ++k) {
    V b[C];
    for (std::size_t v = 0; v < C; ++v) b[v] = hn::LoadU(df, columnData[v] + k * panel_group);
    for (std::size_t r = 0; r < R; ++r) {
      const V a = hn::Set(df, query[r * length + k]);
      for (std::size_t v = 0; v < C; ++v) {
        const V difference = hn::Sub(b[v], a);
        // Square, round, then add: no fused multiply-add, on every instruction set.
        acc[r][v] = hn::Add(acc[r][v], hn::Mul(difference, difference));
      }
    }
  }
  const hn::RebindToSigned<decltype(df)> di;
  for (std::size_t v = 0; v < C; ++v) {
    const std::size_t c = c0 + v * N;
    const V columnIndices = hn::BitCast(df, hn::Iota(di, static_cast<std::int32_t>(c)));
    const std::size_t lane = c % panel_group;
    for (std::size_t r = 0; r < R; ++r) {
      const std::size_t state = (localRow + r) * panel_group + lane;
      takeCandidates(df, acc[r][v], columnIndices, out.first + state, out.second + state, out.index + state);
    }
    if (out.columnBest != nullptr) {
      for (std::size_t r = 0; r < R; ++r) {
        takeColumnCandidate(df, acc[r][v], static_cast<std::int32_t>(row + r), out.columnBest + c,
                            out.columnIndex + c);
      }
    }
  }
}

// Sweeps the panel tile by tile; within a tile, blocks of R rows, then single rows.
template <class D, class Search, class Distance, class Block, class SingleRow>
HWY_INLINE void sweep(const Search& search, std::size_t bytesPerColumn, std::size_t rowBegin,
                      std::size_t rowEnd, const LaneNeighbours<Distance>& out, Block block,
                      SingleRow singleRow) {
  constexpr std::size_t R = block_rows<D>;
  constexpr std::size_t blockColumns = column_vectors<D> * lanes_of<D>;
  const std::size_t tile = tileColumns(bytesPerColumn);
  startLanes(rowEnd - rowBegin, search.columns, out);
  for (std::size_t t0 = 0; t0 < search.columns; t0 += tile) {
    const std::size_t t1 = std::min(search.columns, t0 + tile);
    std::size_t row = rowBegin;
    for (; row + R <= rowEnd; row += R) {
      for (std::size_t c0 = t0; c0 < t1; c0 += blockColumns) block(row, row - rowBegin, c0);
    }
    for (; row < rowEnd; ++row) {
      for (std::size_t c0 = t0; c0 < t1; c0 += blockColumns) singleRow(row, row - rowBegin, c0);
    }
  }
}

void searchByteNeighboursTarget(const ByteSearch& search, std::size_t rowBegin, std::size_t rowEnd,
                                const LaneNeighbours<std::int32_t>& out) {
  using D = hn::ScalableTag<std::int32_t>;
  constexpr std::size_t R = block_rows<D>;
  sweep<D>(
      search, search.pairs * 2 * sizeof(std::int16_t), rowBegin, rowEnd, out,
      [&](std::size_t row, std::size_t local, std::size_t c0) { byteBlock<R>(search, row, local, c0, out); },
      [&](std::size_t row, std::size_t local, std::size_t c0) { byteBlock<1>(search, row, local, c0, out); });
}

void searchFloatNeighboursTarget(const FloatSearch& search, std::size_t rowBegin, std::size_t rowEnd,
                                 const LaneNeighbours<float>& out) {
  using D = hn::ScalableTag<float>;
  constexpr std::size_t R = block_rows<D>;
  sweep<D>(
      search, search.length * sizeof(float), rowBegin, rowEnd, out,
      [&](std::size_t row, std::size_t local, std::size_t c0) { floatBlock<R>(search, row, local, c0, out); },
      [&](std::size_t row, std::size_t local, std::size_t c0) {
        floatBlock<1>(search, row, local, c0, out);
      });
}

const char* distanceKernelTargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace HWY_NAMESPACE
}  // namespace regdesc
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <regdesc/support/simd_kernels.h>

namespace regdesc {

// The baseline target's kernels (one lane) serve the plain level.
ByteNeighboursKernel byteNeighboursKernel(SimdLevel level) {
  static const auto kernels =
      REGDESC_LEVEL_KERNELS(HWY_STATIC_DISPATCH(searchByteNeighboursTarget), searchByteNeighboursTarget);
  return kernels.at(std::min(level, processorSimdLevel()));
}

FloatNeighboursKernel floatNeighboursKernel(SimdLevel level) {
  static const auto kernels =
      REGDESC_LEVEL_KERNELS(HWY_STATIC_DISPATCH(searchFloatNeighboursTarget), searchFloatNeighboursTarget);
  return kernels.at(std::min(level, processorSimdLevel()));
}

const char* distanceKernelTarget(SimdLevel level) {
  static const auto names =
      REGDESC_LEVEL_KERNELS(HWY_STATIC_DISPATCH(distanceKernelTargetName), distanceKernelTargetName);
  return names.at(std::min(level, processorSimdLevel()))();
}

}  // namespace regdesc
#endif  // HWY_ONCE
