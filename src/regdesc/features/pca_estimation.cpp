// PCA of a list of descriptors: mean, scatter matrix, Jacobi eigen-decomposition,
// basis and projection.
#include <regdesc/features/pca_estimation.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include <regdesc/support/matrix.h>

namespace regdesc {

namespace {

// False, with a line naming the first record that is missing or holds fewer than n
// values.
bool allHoldValues(const FeatureList& list, int n) {
  for (std::size_t r = 0; r < list.size(); r++) {
    const FeatureDescriptor* record = list[r];
    if (record == nullptr) {
      std::cout << "pcaBase: record " << r << " is missing" << std::endl;
      return false;
    }
    const int held = record->vec == nullptr ? 0 : record->getSize();
    if (held < n) {
      std::cout << "pcaBase: record " << r << " holds " << held << " values, expected " << n
                << std::endl;
      return false;
    }
  }
  return true;
}

}  // namespace

void pcaBase(FeatureList& list, float* eigenvalues, float* mean, float* base, int newDim) {
  if (!tryPcaBase(list, eigenvalues, mean, base, newDim)) std::exit(1);
}

bool tryPcaBase(FeatureList& list, float* eigenvalues, float* mean, float* base, int newDim) {
  const int count = static_cast<int>(list.size());
  const int n = list.empty() || list[0] == nullptr ? 0 : list[0]->getSize();
  std::cout << "Estimating pca base for " << count << " features of dim " << n << std::endl;
  if (count < pca_min_features) {
    std::cout << "Too few features for pca" << std::endl;
    return true;
  }
  if (list[0] == nullptr) {
    allHoldValues(list, n);
    return true;
  }
  if (n < newDim) {
    std::cout << "pcaBase dim > newdim " << n << " new  " << newDim << std::endl;
    return false;
  }
  if (newDim < 0) {
    std::cout << "pcaBase: new dimension " << newDim << " is negative" << std::endl;
    return true;
  }
  if (n < 1) {
    std::cout << "pcaBase: no descriptor values" << std::endl;
    return true;
  }
  if (!allHoldValues(list, n)) return true;

  // Mean: element-wise float sums in list order, divided by the count.
  std::vector<float> sums(n, 0.0f);
  for (const FeatureDescriptor* record : list)
    for (int j = 0; j < n; j++) sums[j] += record->vec[j];
  for (int j = 0; j < n; j++) mean[j] = sums[j] / static_cast<float>(count);
  for (FeatureDescriptor* record : list)
    for (int j = 0; j < n; j++) record->vec[j] -= mean[j];

  // Scatter matrix, not divided by the count: the upper triangle accumulates the float
  // products v(j) * v(k) in double, record by record; then it is mirrored. It is summed
  // in a plain array and copied into the Matrix, which gives the same sums.
  const std::size_t width = static_cast<std::size_t>(n);
  std::vector<double> upper(width * width, 0.0);
  for (const FeatureDescriptor* record : list) {
    const float* v = record->vec;
    for (int j = 0; j < n; j++) {
      double* row = &upper[j * width];
      const float vj = v[j];
      for (int k = j; k < n; k++) row[k] += vj * v[k];  // float product, double sum
    }
  }
  Matrix scatter(n, n);
  for (int j = 0; j < n; j++)
    for (int k = j; k < n; k++)
      scatter(j + 1, k + 1) = scatter(k + 1, j + 1) = upper[j * width + k];

  Vector values;
  Matrix vectors;
  scatter.jacobi(values, vectors);
  for (int i = 0; i < n; i++) eigenvalues[i] = static_cast<float>(values(i + 1) / values(1));
  for (int i = 0; i < newDim; i++)
    for (int j = 0; j < n; j++) base[i * width + j] = static_cast<float>(vectors(j + 1, i + 1));

  // Projection of the centred records onto the first newDim rows of base.
  std::vector<float> projection(newDim);
  for (FeatureDescriptor* record : list) {
    for (int i = 0; i < newDim; i++) {
      float p = 0.0f;
      for (int j = 0; j < n; j++) p += record->vec[j] * base[i * width + j];
      projection[i] = p;
    }
    std::copy(projection.begin(), projection.end(), record->vec);
    record->par[SLOT_SIZE] = static_cast<float>(newDim);
  }
  return true;
}

}  // namespace regdesc
