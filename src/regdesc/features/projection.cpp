// Descriptor weighting and principal-component projection.
#include <regdesc/features/projection.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace regdesc {

// Exactly getSize() weights are read, so w needs at least that many; with no values neither array
// is touched.
void FeatureDescriptor::changeBase(const float* w) {
  const int n = getSize();
  for (int i = 0; i < n; i++) vec[i] = vec[i] * w[i];
}

void FeatureDescriptor::pca(int newDim, const float* mean, const float* base) {
  const int n = getSize();
  if (newDim < 1 || newDim > n || vec == nullptr) {
    std::cout << "pca: new dimension " << newDim << " not in 1.." << n << std::endl;
    return;
  }
  // Centring overwrites vec, so the values before projection are gone after the call.
  for (int j = 0; j < n; j++) vec[j] -= mean[j];
  // Each output sums over all n centred values, so results gather here; writing into vec directly
  // would spoil the inputs of later rows.
  std::vector<float> projection(newDim, 0.0f);
  for (int i = 0; i < newDim; i++)
    for (int j = 0; j < n; j++) projection[i] += vec[j] * base[static_cast<std::size_t>(i) * n + j];
  std::copy(projection.begin(), projection.end(), vec);
  par[SLOT_SIZE] = static_cast<float>(newDim);
}

void pca(FeatureList& list, const float* mean, const float* base, int newDim) {
  // Stops silently here, whereas a newDim above one record's size prints a line for that record
  // and the others are still projected.
  if (newDim < 1) return;
  for (FeatureDescriptor* record : list)
    if (record != nullptr) record->pca(newDim, mean, base);
}

}  // namespace regdesc
