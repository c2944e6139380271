// Shape context: a region described by the orientations of its Canny edges rather than
// of all gradients. The patch form is a 4 x 4 x 8 SIFT-like edge histogram projected onto
// 36 trained components; the four-image form a log-polar edge histogram (3 rings x 4
// sectors x 8 orientations).
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr float shape_canny_low = 5.0f;
constexpr float shape_canny_high = 15.0f;
constexpr int shape_histogram_length = 128;  // the SIFT layout
constexpr int shape_length = 36;             // components kept
constexpr int shape_rings = 3, shape_sectors = 4, shape_ori_bins = 8;
constexpr int shape_log_polar_length = shape_rings * shape_sectors * shape_ori_bins;  // 96

// Trained tables (tables/sc_pca_avg.cpp, tables/sc_pca_base.cpp): the mean of the histograms
// computeShapeHistogram makes on normalised patches, and all 128 principal components as
// rows of 128 values, by decreasing variance (the descriptor uses the first 36).
extern const float sc_pca_avg[shape_histogram_length];
extern const float sc_pca_base[shape_histogram_length * shape_histogram_length];

// Patch form, on a float patch of at most 21 x 21 (the patch mask); angle 0. 36 values,
// type bit DSHAPE. A larger patch prints a line and gives zeros.
// The mask (indexed [row][column] like the patch) weights the samples; the forms without
// it read the calling thread's patch_mask.
void computeShape(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask);
void computeShape(ImageContent* patch, FeatureDescriptor* record);

// Four-image form on square derivative, magnitude and orientation patches of one size, at
// the record's angle (0 when outside [-pi, pi]): 96 log-polar values, normalised like SIFT.
void computeShape(ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
                  ImageContent* orientation, FeatureDescriptor* record, const ImageContent& mask);
void computeShape(ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
                  ImageContent* orientation, FeatureDescriptor* record);

// The patch form before its projection: the 128 quantised histogram values, and the type.
// What the tables are trained on.
void computeShapeHistogram(ImageContent* patch, FeatureDescriptor* record,
                           const ImageContent& mask);
void computeShapeHistogram(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
