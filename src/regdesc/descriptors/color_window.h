// Integer geometry of the square windows that the colour descriptors read around a
// region: the centre and half side are the region's x, y and s plus 0.5, truncated.
#pragma once

#include <algorithm>
#include <cmath>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// Region bits that the colour descriptors keep in a record's type.
constexpr unsigned color_region_kind_mask = 0xAAAA;

// Far beyond any image, and small enough that sums of a few such values never overflow.
constexpr long long color_window_limit = 1LL << 40;

// v truncated toward zero. Values that do not fit (huge or not a number) are limited to
// +-color_window_limit, i.e. far outside any image.
inline long long truncateClamped(double v) {
  if (std::isnan(v)) return -color_window_limit;
  const double limit = static_cast<double>(color_window_limit);
  return static_cast<long long>(std::clamp(v, -limit, limit));
}

// (v + 0.5) truncated toward zero, the addition in double.
inline long long truncateHalfUp(float v) { return truncateClamped(static_cast<double>(v) + 0.5); }

struct ColorWindow {
  long long cx = 0, cy = 0;  // centre column and row
  long long r = 0;           // half side
};

// A scale that is not finite (a degenerate ellipse) gives r = 0: nothing is sampled.
inline ColorWindow colorWindow(const FeatureDescriptor& record) {
  const float s = record.getScale();
  return {truncateHalfUp(record.getX()), truncateHalfUp(record.getY()),
          std::isfinite(s) ? truncateHalfUp(s) : 0};
}

}  // namespace regdesc
