// Cross-correlation descriptor: a 9 x 9 grid of samples of the smoothed normalised
// patch, less the sum of the samples, 81 values. Selected by the type bit DCC in the
// region pipeline; it does not change a record's type.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int cc_grid_side = 9;
constexpr int cc_length = cc_grid_side * cc_grid_side;  // entry 9 * r + c
constexpr float cc_smoothing_sigma = 2.0f;

// The record's vector becomes the patch smoothed by the recursive Gaussian (sigma 2)
// at rows and columns 2, 4, .., 18, row-major, each minus the sum (not the mean) of all
// 81 samples, so the entries add up to -80 times that sum; a value that is not finite
// is 0. A patch that is not a 21 x 21 float grey image prints one line and gives 81
// zeros.
void computeCC(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
