// Dominant direction, centre and extent of a contour piece.
#include <regdesc/segments/segment_summary.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/support/angles.h>
#include <regdesc/support/eigen_2x2.h>

namespace regdesc {

namespace {

// Angles further than this from [0, 2 pi] are not wrapped by repeated steps (a step
// would not change them); their points do not vote.
constexpr float wrap_limit = 1e6f;

// angle wrapped into [0, 2 pi] by whole turns; false when it cannot be.
bool wrapAngle(float& angle) {
  if (!(std::fabs(angle) < wrap_limit)) return false;
  while (angle < 0) angle += full_turn_float;
  while (angle > full_turn_float) angle -= full_turn_float;
  return true;
}

}  // namespace

bool histAngle(Segment* seg, float) {
  if (seg == nullptr) return false;
  const std::size_t n = seg->xs.size();
  if (n == 0 || seg->ys.size() != n || seg->angles.size() != n || seg->mags.size() != n)
    return false;

  // Votes of the wrapped angles, interpolated between the two nearest bins.
  std::vector<float> wrapped = seg->angles;
  std::array<float, segment_hist_bins> hist{};
  for (std::size_t i = 0; i < n; ++i) {
    if (!wrapAngle(wrapped[i])) continue;
    const float g = wrapped[i] * segment_hist_bins / full_turn_float;
    const int k = static_cast<int>(std::floor(g));
    const float f = g - static_cast<float>(k);
    const float m = seg->mags[i];
    const int lower = k >= segment_hist_bins ? 0 : k;  // k = 12 only at exactly 2 pi
    const int upper = lower + 1 >= segment_hist_bins ? 0 : lower + 1;
    hist[lower] += (1 - f) * m;
    hist[upper] += f * m;
  }

  // Peak: the first of equal maxima, and only a positive one.
  int peak = -1;
  float best = 0;
  for (int b = 0; b < segment_hist_bins; ++b) {
    if (hist[b] > best) {
      best = hist[b];
      peak = b;
    }
  }
  if (peak < 0) return false;

  const float left = hist[(peak + segment_hist_bins - 1) % segment_hist_bins];
  const float right = hist[(peak + 1) % segment_hist_bins];
  float angle = (static_cast<float>(peak) + interpPeak(left, hist[peak], right)) * full_turn_float /
                segment_hist_bins;
  while (angle < 0) angle += full_turn_float;
  while (static_cast<double>(angle) > angle_pi) angle -= full_turn_float;

  // Centre: the mean position (sums in float) truncated toward zero.
  float sumX = 0, sumY = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sumX += static_cast<float>(seg->xs[i]);
    sumY += static_cast<float>(seg->ys[i]);
  }
  const int cx = static_cast<int>(sumX / static_cast<float>(n));
  const int cy = static_cast<int>(sumY / static_cast<float>(n));

  // Covariance of the relative positions: integer products, float sums.
  float sxx = 0, sxy = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int64_t dx = seg->xs[i] - cx, dy = seg->ys[i] - cy;
    sxx += static_cast<float>(dx * dx);
    sxy += static_cast<float>(dx * dy);
    syy += static_cast<float>(dy * dy);
  }
  const float count = static_cast<float>(n);
  float l1 = 0, l2 = 0;
  getEigen(sxx / count, sxy / count, sxy / count, syy / count, l1, l2);
  // Kept in double, stored as float: part of the result. Rounding can leave l1 a hair
  // below 0 for a piece of one point.
  const float scale = static_cast<float>(2.0 * std::sqrt(static_cast<double>(l1 > 0 ? l1 : 0.0f)));

  seg->hist = hist;
  seg->angles = wrapped;
  seg->angle = angle;
  seg->cx = cx;
  seg->cy = cy;
  seg->scale = scale;
  for (std::size_t i = 0; i < n; ++i) {
    seg->xs[i] -= cx;
    seg->ys[i] -= cy;
  }
  return true;
}

}  // namespace regdesc
