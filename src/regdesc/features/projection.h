// Projection of descriptors: element-wise weights (changeBase) and principal-component
// projection onto a mean and a basis (FeatureDescriptor::pca, pca). The basis is
// newDim x n floats, row-major: p(i) = sum_j (v(j) - mean(j)) * base[i * n + j].
#pragma once

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// FeatureDescriptor::pca(newDim, mean, base) on every non-null record of list; nothing
// when newDim < 1.
void pca(FeatureList& list, const float* mean, const float* base, int newDim);

}  // namespace regdesc
