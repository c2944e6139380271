// PCA-SIFT: the raw gradient field of a normalised patch, normalised to mean absolute
// value 1, projected onto 36 trained principal components.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int pca_sift_field_side = 39;  // the field the vector is laid out for
constexpr int pca_sift_vector_length = pca_sift_field_side * pca_sift_field_side * 2;  // 3042
constexpr int pca_sift_patch_side = 21;
constexpr int pca_sift_interior = pca_sift_patch_side - 2;  // 19 x 19 differences
constexpr int pca_sift_used = pca_sift_interior * pca_sift_interior * 2;  // 722 entries filled
constexpr int pca_sift_length = 36;

// Trained tables (tables/pca_sift_avgs.cpp, tables/pca_sift_eigs.cpp): the mean of the
// gradient vectors computePcaSiftGradients makes on normalised patches, and 36 principal
// components as rows of 3042 values. Both are 0 beyond entry 722, where the vectors are
// always 0.
extern const float avgs[pca_sift_vector_length];
extern const float eigs[pca_sift_length * pca_sift_vector_length];

// From a 21 x 21 float patch: 36 values, type bit DPCA. Other patch sizes give 36 zeros.
// The values are finite for any samples (infinite and NaN pixels included: see
// NormalizeEVect for how the differences are then weighed).
void computePcaSift(ImageContent* patch, FeatureDescriptor* record);

// The vector before its projection: 3042 values, entries 38 i + 2 k and 38 i + 2 k + 1
// the horizontal and vertical differences at patch pixel (i + 1, k + 1), zeros after
// entry 722, normalised by NormalizeEVect. What the tables are trained on.
void computePcaSiftGradients(ImageContent* patch, FeatureDescriptor* record);

}  // namespace regdesc
