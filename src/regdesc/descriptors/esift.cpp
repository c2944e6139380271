// ESIFT: 6-bin SIFT histograms, mean-absolute normalisation and the trained projection.
#include <regdesc/descriptors/esift.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <regdesc/descriptors/finite_values.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gradient.h>

namespace regdesc {

namespace {

constexpr float esift_min_sum = 0.0001f;

// Histogram, normalisation and type; the vector holds esift_length values.
void histogram(ImageContent* magnitude, ImageContent* orientation, float angle,
               FeatureDescriptor* record) {
  record->allocVec(esift_length);
  KeySample(record->vec, magnitude, orientation, angle, esift_ori_bins, sift_index_size,
            sift_range);
  NormalizeEVect(record->vec, esift_length, 1.0f);
  record->setType(mergeType(record->getType(), region_kind_mask, DGLOH));
}

// The normalised histogram is finite and bounded, so are its projections; the guard
// keeps that true whatever the tables hold.
void project(FeatureDescriptor* record) {
  record->pca(esift_length, esift_pca_avg, esift_pca_base);
  zeroNonFinite(record->vec, record->getSize());
}

}  // namespace

namespace {

// Brings a vector whose absolute sum is not finite to one that points the same way and
// sums finitely. Entries that are not numbers carry no direction and become 0. When
// some entries are infinite, every finite entry is negligible beside them: the
// infinite ones become +-1 and the rest 0. Otherwise only the sum overflowed, and the
// vector is divided by its largest magnitude.
void tameNonFinite(float* vec, int n) {
  bool anyInfinite = false;
  float largest = 0;
  for (int i = 0; i < n; ++i) {
    if (std::isnan(vec[i])) vec[i] = 0.0f;
    if (std::isinf(vec[i])) anyInfinite = true;
    else largest = std::max(largest, std::fabs(vec[i]));
  }
  for (int i = 0; i < n; ++i) {
    if (anyInfinite) vec[i] = std::isinf(vec[i]) ? std::copysign(1.0f, vec[i]) : 0.0f;
    else if (largest > 0) vec[i] /= largest;
  }
}

float absoluteSum(const float* vec, int n) {
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += std::fabs(vec[i]);
  return sum;
}

}  // namespace

void NormalizeEVect(float* vec, int n, float) {
  if (vec == nullptr || n <= 0) return;
  float sum = absoluteSum(vec, n);
  if (!std::isfinite(sum)) {
    tameNonFinite(vec, n);
    sum = absoluteSum(vec, n);
  }
  const float divisor = sum >= esift_min_sum ? sum / n : (sum + 1) / n;
  for (int i = 0; i < n; ++i) vec[i] /= divisor;
}

void computeESift(ImageContent*, ImageContent*, ImageContent* magnitude,
                  ImageContent* orientation, FeatureDescriptor* record) {
  if (record == nullptr) return;
  float angle = record->getAngle();
  const double given = angle;  // compared in double, like the pipeline's angle test
  if (!(given >= -std::numbers::pi && given <= std::numbers::pi)) angle = 0;
  histogram(magnitude, orientation, angle, record);
  project(record);
}

void computeESiftHistogram(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr || !isFloatImage(patch)) return;
  ImageContent magnitude(patch->height, patch->width, "float", 0.0f);
  ImageContent orientation(patch->height, patch->width, "float", 0.0f);
  gradAngle(patch, &magnitude, &orientation);
  histogram(&magnitude, &orientation, 0.0f, record);
}

void computeESift(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr || !isFloatImage(patch)) return;
  computeESiftHistogram(patch, record);
  project(record);
}

}  // namespace regdesc
