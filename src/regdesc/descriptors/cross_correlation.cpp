// The cross-correlation descriptor of a normalised patch.
#include <regdesc/descriptors/cross_correlation.h>

#include <iostream>

#include <regdesc/descriptors/finite_values.h>
#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/recursive_gaussian.h>

namespace regdesc {

namespace {

// The last grid entry reads row and column 2 + 2 * 8 = 18, so two pixels stay unsampled along each
// edge of the 21 x 21 patch.
constexpr int cc_patch_side = 21;
constexpr int cc_first_sample = 2;  // row and column of grid entry 0
constexpr int cc_sample_step = 2;

}  // namespace

void computeCC(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr) return;
  // Allocated before the patch is checked, so a rejected patch still leaves a record of the full
  // length.
  record->allocVec(cc_length);
  if (!isFloatImage(patch) || patch->width != cc_patch_side || patch->height != cc_patch_side) {
    std::cout << "computeCC: needs a 21 x 21 float patch; descriptor left at zeros" << std::endl;
    return;
  }
  ImageContent smoothed(cc_patch_side, cc_patch_side, "float", 0.0f);
  deriche::smooth(patch, &smoothed, cc_smoothing_sigma);
  float* vec = record->vec;
  for (int r = 0; r < cc_grid_side; ++r) {
    for (int c = 0; c < cc_grid_side; ++c) {
      vec[cc_grid_side * r + c] =
          smoothed.floatGray[cc_first_sample + cc_sample_step * r][cc_first_sample + cc_sample_step * c];
    }
  }
  // The sum must be complete before the first subtraction, because the next loop overwrites the
  // samples it is built from.
  float sum = 0.0f;
  for (int i = 0; i < cc_length; ++i) sum += vec[i];
  for (int i = 0; i < cc_length; ++i) vec[i] -= sum;
  // Comes last because an overflowing sum makes the subtraction yield infinities or NaN.
  zeroNonFinite(vec, cc_length);
}

}  // namespace regdesc
