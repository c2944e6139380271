// Fast sampling of the SIFT grid (4 x 4 cells of 8 orientation bins) over a window of
// gradient samples, for angles within [-pi, pi]. It adds exactly what KeySample's plain
// loop adds, bin by bin in the same order, so its sums are bit-identical; it only
// organises the work so that it runs fast: grid positions computed a row at a time,
// bin shares four to sixteen samples at a time.
#pragma once

#include <regdesc/descriptors/sift_window.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

// KeySample's loop for the SIFT grid over window at angle (|angle| <= pi), adding to
// vec, with the vectors of level (every level gives the same bits).
void sampleSiftGrid(float* vec, const SiftWindow& window, float angle,
                    SimdLevel level = simdLevel());

}  // namespace regdesc
