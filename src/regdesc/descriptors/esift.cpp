// ESIFT: 6-bin SIFT histograms, mean-absolute normalisation and the trained projection.
#include <regdesc/descriptors/esift.h>

#include <cmath>
#include <numbers>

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

void project(FeatureDescriptor* record) {
  record->pca(esift_length, esift_pca_avg, esift_pca_base);
}

}  // namespace

void NormalizeEVect(float* vec, int n, float) {
  if (vec == nullptr || n <= 0) return;
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += std::fabs(vec[i]);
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
