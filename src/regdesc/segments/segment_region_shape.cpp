// Affine regions of segmented regions, from the covariance of their points.
#include <regdesc/segments/segment_region_shape.h>

#include <algorithm>
#include <cmath>

#include <regdesc/support/matrix.h>

namespace regdesc {

namespace {

// Below this ratio of the smaller to the larger singular value the covariance counts as
// singular: its normalised shape would not be finite or would have axes a million
// times apart.
constexpr double singular_ratio = 1e-12;

constexpr float scale_per_extent = 1.5f;

void fillAffineRegion(const std::vector<edge>& points, FeatureDescriptor* record) {
  record->par[segment_slot_flag_a] = 1;
  record->par[segment_slot_flag_b] = 1;
  record->par[segment_slot_elongation] = 1;
  if (points.empty()) return;
  const float n = static_cast<float>(points.size());
  float sumX = 0, sumY = 0;
  for (const edge& p : points) {
    sumX += static_cast<float>(p.u);
    sumY += static_cast<float>(p.v);
  }
  const float mx = sumX / n, my = sumY / n;
  float q = 0, sxx = 0, sxy = 0, syy = 0;
  for (const edge& p : points) {
    const float dx = static_cast<float>(p.u) - mx, dy = static_cast<float>(p.v) - my;
    q = std::max(q, std::max(dx * dx, dy * dy));
    sxx += dx * dx;
    sxy += dx * dy;
    syy += dy * dy;
  }
  record->setX(std::trunc(mx));
  record->setY(std::trunc(my));
  // Kept in double, stored as float: part of the result.
  record->setScale(static_cast<float>(scale_per_extent * std::sqrt(static_cast<double>(q))));

  const float a = sxx / n, b = sxy / n, d = syy / n;
  Matrix covariance;
  covariance.setMat(2, 2, static_cast<double>(a), static_cast<double>(b), static_cast<double>(b),
                    static_cast<double>(d));
  Matrix U, W, V;
  covariance.svd(U, W, V);
  const double w1 = W(1, 1), w2 = W(2, 2);
  if (!(w1 > 0) || !(w2 > w1 * singular_ratio) || !std::isfinite(w1)) return;
  const double t = static_cast<float>(std::sqrt(w1 * w2));
  Matrix normalised;
  normalised.diag(2, w1 / t, w2 / t);
  const Matrix shape = V * normalised * V.transpose();
  record->setMi(static_cast<float>(shape(1, 1)), static_cast<float>(shape(1, 2)),
                static_cast<float>(shape(2, 1)), static_cast<float>(shape(2, 2)));
  record->par[segment_slot_elongation] = static_cast<float>(w1 / t);
}

}  // namespace

void initSegmenSift(const std::vector<segment*>& regions, std::vector<FeatureDescriptor*>& out) {
  for (segment* region : regions) {
    FeatureDescriptor* record = new FeatureDescriptor();
    out.push_back(record);
    fillAffineRegion(region != nullptr ? region->edges : std::vector<edge>(), record);
  }
}

}  // namespace regdesc
