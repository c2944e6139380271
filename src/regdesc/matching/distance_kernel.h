// The vector kernels of the exact nearest-neighbour search, written once with Highway
// and compiled per instruction set, chosen by the library's vector level. Set 2 is laid out as a panel: groups of 16 descriptors, value by value, so that
// a vector holds one value of several descriptors and each distance is a lane's own
// sum, never a sum across lanes; every instruction set thus computes every distance
// with the same operations in the same order. For each query row the kernels keep, per
// panel lane (descriptor index modulo 16), the smallest and second smallest distance
// and the index of the smallest; the caller merges the 16 lanes.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include <regdesc/support/simd_level.h>

namespace regdesc {

// Set-2 descriptors per panel group, whatever the vector width.
constexpr std::size_t panel_group = 16;
// The panel's column count is a multiple of this: every kernel's column block fits.
constexpr std::size_t panel_column_multiple = 32;
// Byte kernel: ranking values of padding columns, above every real one (see below), so
// lane entries at or above it mean "no descriptor"; the lanes start at INT32_MAX.
constexpr std::int32_t byte_padding_rank = INT32_MAX / 2;
// Longest byte descriptor the int32 arithmetic holds: every squared distance, at most
// length * 255^2, stays below byte_padding_rank.
constexpr int byte_kernel_max_length = 16384;

// Byte descriptors (values 0..255). The squared distance |a - b|^2 is computed exactly
// as |b|^2 - 2 a.b + |a|^2: queries hold -2a as int16 pairs, the panel b as int16
// pairs, and madd sums the products in int32. Lanes rank set 2 by |b|^2 - 2 a.b, the
// query's own |a|^2 being the same for every candidate.
struct ByteSearch {
  const std::int32_t* queries = nullptr;     // row r, pair p at r * pairs + p: (-2a[2p], -2a[2p+1])
  std::size_t pairs = 0;                     // (length + 1) / 2; an odd length pads a zero
  const std::int32_t* queryNorms = nullptr;  // |a|^2 per row (for the column minima)
  const std::int16_t* panel = nullptr;       // [group][pair][16 lanes][2]
  const std::int32_t* panelNorms = nullptr;  // |b|^2 per column, byte_padding_rank for padding
  std::size_t columns = 0;                   // a multiple of panel_column_multiple
};

// Float descriptors: sum over k = 0 .. length-1 of (a[k] - b[k])^2 in float, in index
// order, each square rounded before it is added (no fused multiply-add), exactly the
// plain loop's result. Padding columns hold +infinity, so their distances are +infinity
// and never enter a lane (the lanes start at +infinity and take strictly smaller ones).
struct FloatSearch {
  const float* queries = nullptr;  // row r at r * length
  std::size_t length = 0;
  const float* panel = nullptr;  // [group][k][16 lanes]
  std::size_t columns = 0;       // a multiple of panel_column_multiple
};

// Results for query rows rowBegin .. rowEnd-1, lane state of row r at (r - rowBegin) * 16.
// Lanes take a candidate only when strictly smaller, so among equal distances the
// lower index stays. When columnBest is not null the kernel also writes, for every
// panel column, the smallest full squared distance from the rows and the lowest row
// reaching it (columnIndex -1 and the start value when no row is closer).
template <typename Distance>
struct LaneNeighbours {
  Distance* first = nullptr;
  Distance* second = nullptr;
  std::int32_t* index = nullptr;
  Distance* columnBest = nullptr;
  std::int32_t* columnIndex = nullptr;
};

using ByteNeighboursKernel = void (*)(const ByteSearch& search, std::size_t rowBegin, std::size_t rowEnd,
                                      const LaneNeighbours<std::int32_t>& out);
using FloatNeighboursKernel = void (*)(const FloatSearch& search, std::size_t rowBegin, std::size_t rowEnd,
                                       const LaneNeighbours<float>& out);

// The kernels of a vector level, lowered to the processor's (every level gives the same
// lanes).
ByteNeighboursKernel byteNeighboursKernel(SimdLevel level);
FloatNeighboursKernel floatNeighboursKernel(SimdLevel level);

// Name of the instruction set that runs the kernels of level (e.g. "AVX3", "AVX2").
const char* distanceKernelTarget(SimdLevel level);

}  // namespace regdesc
