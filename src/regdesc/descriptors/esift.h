// ESIFT descriptor: SIFT's 4 x 4 grid with 6 orientation bins (96 values), normalised to
// mean absolute value 1 and projected onto a trained 96-component basis (all components
// kept, ordered by variance). Also supplies NormalizeEVect to PCA-SIFT.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int esift_ori_bins = 6;  // 60 degrees each
constexpr int esift_length = 4 * 4 * esift_ori_bins;  // 96

// Trained tables (tables/esift_pca_avg.cpp, tables/esift_pca_base.cpp): the mean of the histograms
// computeESiftHistogram makes on normalised patches, and the 96 principal components as
// rows of 96 values.
extern const float esift_pca_avg[esift_length];
extern const float esift_pca_base[esift_length * esift_length];

// From square gradient patches centred on the region (a and b are not read), at the
// record's angle; an angle outside [-pi, pi] (angle_unset included) counts as 0. Both
// forms give finite values for any samples, also where gradients overflow or hold
// infinities and NaNs (see NormalizeEVect).
void computeESift(ImageContent* a, ImageContent* b, ImageContent* magnitude,
                  ImageContent* orientation, FeatureDescriptor* record);
// From a 21 x 21 float patch of a normalised region, at angle 0.
void computeESift(ImageContent* patch, FeatureDescriptor* record);

// The patch form before its projection: the 96 normalised histogram values, and the
// type. What the tables are trained on.
void computeESiftHistogram(ImageContent* patch, FeatureDescriptor* record);

// Divides vec by its mean absolute value (by (s + 1) / n when the absolute sum s is below
// 0.0001, so a zero vector stays zero). The third argument is not read. The result is
// always finite: entries that are not numbers count as 0; when some entries are
// infinite they alone keep a share (+-1 before the division) and the finite ones
// become 0; a finite vector whose absolute sum overflows is first divided by its
// largest magnitude. A finite sum takes none of these steps.
void NormalizeEVect(float* vec, int n, float);

}  // namespace regdesc
