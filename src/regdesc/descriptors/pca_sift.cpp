// PCA-SIFT: gradient vector of the patch interior and its projection.
#include <regdesc/descriptors/pca_sift.h>

#include <algorithm>
#include <iostream>

#include <regdesc/descriptors/esift.h>
#include <regdesc/descriptors/finite_values.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

constexpr int row_stride = 2 * pca_sift_interior;  // 38 entries per patch row

bool isPcaSiftPatch(const ImageContent* patch) {
  return patch != nullptr && patch->bufferType == BUF_FLOAT &&
         patch->width == static_cast<unsigned>(pca_sift_patch_side) &&
         patch->height == static_cast<unsigned>(pca_sift_patch_side);
}

}  // namespace

void computePcaSiftGradients(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr) return;
  record->allocVec(pca_sift_vector_length);
  if (!isPcaSiftPatch(patch)) {
    std::cout << "computePcaSift: the patch must be " << pca_sift_patch_side << " x "
              << pca_sift_patch_side << " float samples" << std::endl;
    return;
  }
  const float* const* P = patch->floatGray;
  float* v = record->vec;
  for (int i = 0; i < pca_sift_interior; ++i) {
    for (int k = 0; k < pca_sift_interior; ++k) {
      v[row_stride * i + 2 * k] = P[i + 1][k + 2] - P[i + 1][k];
      v[row_stride * i + 2 * k + 1] = P[i + 2][k + 1] - P[i][k + 1];
    }
  }
  NormalizeEVect(v, pca_sift_vector_length, 1.0f);
}

void computePcaSift(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr) return;
  // The 3042-value vector lives in a temporary record: the record keeps only its 36
  // values, not a 3042-value allocation.
  FeatureDescriptor gradients;
  computePcaSiftGradients(patch, &gradients);  // prints the message for other sizes
  record->allocVec(pca_sift_length);
  if (isPcaSiftPatch(patch)) {
    gradients.pca(pca_sift_length, avgs, eigs);
    std::copy_n(gradients.vec, pca_sift_length, record->vec);
    // The normalised gradients are finite and bounded, so are their projections; the
    // guard keeps that true whatever the tables hold.
    zeroNonFinite(record->vec, pca_sift_length);
  }
  record->setType(mergeType(record->getType(), region_kind_mask, DPCA));
}

}  // namespace regdesc
