// The vector kernels of the fast SIFT-grid sampler, written once over Highway's vectors
// and compiled per instruction set: grid positions of a row, the cell weights and
// orientation factors of its samples, and their addition to the padded grid. Each
// computes what the sampler's plain loop computes, with the same operations in the
// same order, so every level gives the same bits.
#pragma once

#include <cstddef>

#include <regdesc/descriptors/sift_window.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

// The SIFT grid (4 x 4 cells of 8 bins) with one spare cell on every side, so that
// shares falling just outside the grid need no test: they land in the spare cells,
// which are dropped.
constexpr int padded_side = sift_index_size + 2;
constexpr int padded_bins = padded_side * padded_side * sift_ori_bins;

// Room the row arrays need past their last sample: the kernels load and store whole
// vectors.
constexpr int grid_row_slack = 16;

// A run of samples of a row that lie inside the grid.
struct GridSamples {
  const float* m;    // weighted magnitudes
  const float* ori;  // orientations
  const float* rx;   // grid positions, inside (-1, 4), with grid_row_slack values past the run
  const float* cx;
  float angle;
};

// Per sample of a run: the four cell weights w00, w01, w10, w11 (the shares before the
// orientation split, in four arrays of stride values), the pair (1 - fo, fo) and the
// first bin (cell offset in the padded grid plus oi mod 8). A bin's share is the
// product of its cell weight and its orientation factor.
struct RowWeights {
  float* weights;      // 4 * stride values
  float* orientation;  // 2 per sample: 1 - fo, fo
  int* first;          // 1 per sample
  std::size_t stride;
};

// A row's grid positions rx = b (csdy - sinColumn) + 1.5 and cx = b (cosColumn + sndy) + 1.5
// for columns 0 .. columns - 1, and the first and last column inside the grid (kLast
// stays -1 when none is). The arrays have grid_row_slack values past columns.
using GridPositions = void (*)(float* rx, float* cx, const float* sinColumn, const float* cosColumn, int columns,
                               float b, float csdy, float sndy, int* kFirst, int* kLast);
// The RowWeights of samples 0 .. count - 1 (arrays with grid_row_slack values to spare).
using RowWeightsOf = void (*)(const GridSamples& samples, int count, const RowWeights& row);
// Adds the shares of samples 0 .. count - 1 to the padded grid bins, in sample order,
// bin 0 .. 7 of cells (r, c), (r, c + 1), (r + 1, c), (r + 1, c + 1) each.
using AddRowWeights = void (*)(float* bins, const RowWeights& row, int count);

struct SiftGridKernels {
  GridPositions gridPositions;
  RowWeightsOf rowWeights;
  AddRowWeights addRowWeights;
};

// The kernels of level (lowered to the processor's by the caller).
SiftGridKernels siftGridKernels(SimdLevel level);

}  // namespace regdesc
