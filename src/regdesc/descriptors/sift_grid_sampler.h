// Fast sampling of the SIFT grid (4 x 4 cells of 8 orientation bins) over a window of
// gradient samples, for angles within [-pi, pi]. It adds exactly what KeySample's plain
// loop adds, bin by bin in the same order, so its sums are bit-identical; it only
// organises the work so that it runs fast: grid positions computed a row at a time,
// bin shares four to sixteen samples at a time.
#pragma once

#include <regdesc/descriptors/sift.h>

namespace regdesc {

// KeySample's loop for the SIFT grid over window at angle (|angle| <= pi), adding to
// vec.
void sampleSiftGrid(float* vec, const SiftWindow& window, float angle);

// The sampler follows the library's vector level (support/simd_level.h): AVX-512 (F and
// VL), AVX2, SSE2 or plain code; every path gives the same bits. useWideVectors(false)
// caps that level at SSE2 for the whole process, useWideVectors(true) lifts the cap.
void useWideVectors(bool allowed);

// The widest vectors the sampler can use on this processor: 16 (AVX-512), 8 (AVX2), 4
// (SSE2) or 1 (plain code). Tests report which paths they could exercise.
int samplerVectorWidth();

}  // namespace regdesc
