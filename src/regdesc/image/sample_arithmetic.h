// The arithmetic of one resampled value, shared by the resampling loops: the floor of a
// position, clamping into the source and the bilinear and linear formulas whose mix of
// float and double steps every vectorised path reproduces.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace regdesc {

// floor(v) as an int, saturated; NaN gives INT_MIN so that it lies outside every image.
inline int floorToInt(float v) {
  if (!(v >= -2147483648.0f)) return INT_MIN;
  if (v >= 2147483648.0f) return INT_MAX;
  return static_cast<int>(std::floor(v));
}

inline std::int64_t clampIndex(std::int64_t i, std::int64_t last) {
  return std::min(std::max(i, std::int64_t{0}), last);
}

// Bilinear value between p[iy][ix], p[iy][ix + 1], p[iy + 1][ix] and p[iy + 1][ix + 1]
// with fx, fy in [0, 1). The weights (1 - fx) and (1 - fy) are double while fx and fy
// multiply in float: this mix of precisions is part of the result.
inline float bilinear(const float* const* p, std::size_t ix, std::size_t iy, float fx, float fy) {
  return static_cast<float>((1.0 - fy) * ((1.0 - fx) * p[iy][ix] + fx * p[iy][ix + 1]) +
                            fy * ((1.0 - fx) * p[iy + 1][ix] + fx * p[iy + 1][ix + 1]));
}

// The same value from a plane stored column by column (sample (x, y) at p[x][y]).
inline float bilinearTransposed(const float* const* p, std::size_t ix, std::size_t iy, float fx,
                                float fy) {
  return static_cast<float>((1.0 - fy) * ((1.0 - fx) * p[ix][iy] + fx * p[ix + 1][iy]) +
                            fy * ((1.0 - fx) * p[ix][iy + 1] + fx * p[ix + 1][iy + 1]));
}

// Linear value between a and b at f in [0, 1), weight (1 - f) in double.
inline float linear(float a, float b, float f) {
  return static_cast<float>((1.0 - f) * a + f * b);
}

}  // namespace regdesc
