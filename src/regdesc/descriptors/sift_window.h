// The SIFT grid (4 x 4 cells of 8 orientation bins) and a window of gradient samples to
// lay it over: what the SIFT sampling loops read. Used by sift.h and by the fast grid
// sampler, which therefore need not know each other.
#pragma once

#include <regdesc/support/angles.h>

namespace regdesc {

constexpr int sift_index_size = 4;  // 4 x 4 spatial cells
constexpr int sift_ori_bins = 8;    // 45 degrees each
constexpr int sift_length = sift_index_size * sift_index_size * sift_ori_bins;  // 128
constexpr float sift_range = full_turn_float;  // 2 pi as float

// Where the samples of a SIFT grid come from: rows of a magnitude and an orientation
// image, the image position of offset (0, 0), the half side R, and the offsets to
// visit (already limited to samples that exist). mask, when set, weights the sample
// at offset (dy, dx) by mask[R + dy][R + dx].
struct SiftWindow {
  const float* const* magnitude = nullptr;
  const float* const* orientation = nullptr;
  long long centreRow = 0, centreColumn = 0;
  int R = 0;
  int dyFirst = 0, dyLast = -1, dxFirst = 0, dxLast = -1;
  const float* const* mask = nullptr;
};

}  // namespace regdesc
