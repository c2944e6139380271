// Fast sampling of the SIFT grid (4 x 4 cells of 8 orientation bins) over a window of
// gradient samples, for angles within [-pi, pi]. It adds exactly what KeySample's plain
// loop adds, bin by bin in the same order, so its sums are bit-identical; it only
// organises the work so that it runs fast: grid positions computed a row at a time,
// bin shares four samples at a time.
#pragma once

#include <regdesc/descriptors/sift.h>

namespace regdesc {

// KeySample's loop for the SIFT grid over window at angle (|angle| <= pi), adding to
// vec.
void sampleSiftGrid(float* vec, const SiftWindow& window, float angle);

// Whether the sampler may use 8-wide vectors where the processor has them (the
// default); tests and benchmarks turn it off to check and time the 4-wide path. Both
// give the same bits.
void useWideVectors(bool allowed);

// The vector width the sampler uses on this processor when wide vectors are allowed:
// 8 (AVX2), 4 (SSE2) or 1 (plain code). Tests report which paths they could exercise.
int samplerVectorWidth();

}  // namespace regdesc
