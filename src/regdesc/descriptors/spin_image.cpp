// The spin image of a normalised patch.
#include <regdesc/descriptors/spin_image.h>

#include <cmath>
#include <iostream>

#include <regdesc/descriptors/finite_values.h>
#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/filters/filter_images.h>

namespace regdesc {

namespace {

constexpr int spin_centre = 10;  // the patch centre's row and column
constexpr int spin_min_side = 2 * spin_centre;  // offsets -10 .. 9 are visited

// Accepts float patches the offsets -10 .. 9 fit in and the mask covers.
bool isSpinPatch(const ImageContent* patch, const ImageContent& mask) {
  return isFloatImage(patch) && patch->width >= spin_min_side && patch->height >= spin_min_side &&
         patch->width <= mask.width && patch->height <= mask.height;
}

// Scales each ring to spin_ring_total and truncates to whole numbers. The ring's sum
// is taken before any entry changes.
void scaleRings(float* vec) {
  for (int k = 0; k < spin_rings; ++k) {
    float* ring = vec + k * spin_intensity_bins;
    float sum = 0.0f;
    for (int b = 0; b < spin_intensity_bins; ++b) sum += ring[b];
    if (sum == 0.0f) continue;  // nothing fell into this ring
    for (int b = 0; b < spin_intensity_bins; ++b) {
      // Kept in double and truncated toward zero: this rounding is part of the result.
      ring[b] = static_cast<float>(std::trunc(ring[b] * spin_ring_total / sum));
    }
  }
}

}  // namespace

void computeSpin(ImageContent* patch, FeatureDescriptor* record) {
  computeSpin(patch, record, *patch_mask);
}

void computeSpin(ImageContent* patch, FeatureDescriptor* record, const ImageContent& weights) {
  if (record == nullptr) return;
  record->allocVec(spin_length);
  if (!isSpinPatch(patch, weights)) {
    std::cout << "computeSpin: needs a float patch of 20 x 20 to 21 x 21" << std::endl;
    return;
  }
  const float* const* p = patch->floatGray;
  const float* const* mask = weights.floatGray;
  float* vec = record->vec;
  for (int v = -spin_centre; v < spin_centre; ++v) {
    const int row = v + spin_centre;
    for (int u = -spin_centre; u < spin_centre; ++u) {
      const int column = u + spin_centre;
      if (!(mask[row][column] > 0)) continue;
      // Ring coordinate: distance / 2; intensity coordinate: value * 10 / 256.
      const float d = static_cast<float>(std::sqrt(static_cast<double>(u * u + v * v)) * 5 / 10);
      const float f = static_cast<float>(p[row][column] * 0.00390625 * 10);
      const int k = static_cast<int>(d);
      // Bin f truncated toward zero must lie in 0 .. 9; checked on f, before the integer.
      if (k >= spin_rings || !(f > -1.0f && f < static_cast<float>(spin_intensity_bins))) continue;
      const int b = static_cast<int>(f);
      const float fd = d - static_cast<float>(k), ff = f - static_cast<float>(b);
      float* bin = vec + k * spin_intensity_bins + b;
      const bool nextBin = b + 1 < spin_intensity_bins, nextRing = k + 1 < spin_rings;
      bin[0] += (1 - fd) * (1 - ff);
      if (nextBin) bin[1] += (1 - fd) * ff;
      if (nextRing) {
        bin[spin_intensity_bins] += fd * (1 - ff);
        if (nextBin) bin[spin_intensity_bins + 1] += fd * ff;
      }
    }
  }
  scaleRings(vec);
  zeroNonFinite(vec, spin_length);
}

}  // namespace regdesc
