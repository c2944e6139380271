// The 21 x 21 weighting mask of normalised patches (all ones from start-up), its
// Gaussian-disc initialiser and the photometric normalisation under it.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int patch_mask_side = 21;

// Indexed [row][column] like a patch. Every thread has a mask of its own, all ones until
// that thread calls initPatchMask: threads describing regions side by side never see
// each other's mask. A thread that computes descriptors for another must therefore set
// up its own mask (initPatchMask, or a copy) before it starts.
extern thread_local ImageContent* patch_mask;

// Puts the calling thread's mask back to its starting state, all ones: what a fresh
// process sees.
void resetPatchMask();

// Refills the top-left size x size corner of mask (a float image of at least that size)
// with a Gaussian-weighted disc of radius r = size / 2: exp(-(u^2 + v^2) / (0.9 r^2))
// inside, 0 outside. A size outside 1 .. 21, or beyond the mask, prints one line and
// leaves the mask unchanged.
void initPatchMask(ImageContent& mask, int size);
// initPatchMask(*patch_mask, size): the calling thread's mask.
void initPatchMask(int size);

// Photometric normalisation of a float patch in place: mean 128 and standard deviation
// 50 over the pixels where mask (indexed [row][column] like the patch) is positive,
// clamped to 0 .. 255. The deviation is sqrt(sum of (mean - value)^2 / n) over the n
// masked pixels. A flat patch or one without masked pixels becomes 128 everywhere; flat
// means that the masked samples differ by at most 1e-5 of their largest magnitude (any
// deviation the float sums then show is rounding). A patch larger than the mask prints
// one line and stays unchanged.
void normalize(ImageContent* patch, const ImageContent& mask);
// normalize(patch, *patch_mask). The trailing arguments have no effect.
void normalize(ImageContent* patch, int, int, float);

}  // namespace regdesc
