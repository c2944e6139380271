// Single-pixel colour conversions.
#include <regdesc/descriptors/color_spaces.h>

#include <algorithm>

namespace regdesc {

void rgb_to_yuv(float r, float g, float b, float& y, float& u, float& v) {
  // Kept in double: the rounding to float happens once, at the end of each formula.
  const double dr = r, dg = g, db = b;
  y = static_cast<float>(0.299 * dr + 0.587 * dg + 0.114 * db);
  u = static_cast<float>(-0.1687 * dr + 0.5 - 0.3313 * dg + 0.5 * db);
  v = static_cast<float>(0.5 * dr + 0.5 - 0.4187 * dg - 0.0813 * db);
}

void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v) {
  const float largest = std::max(r, std::max(g, b));
  const float smallest = std::min(r, std::min(g, b));
  const float spread = largest - smallest;
  v = largest / 255.0f;
  // Grey has no hue and black no saturation: both are defined as 0 rather than 0 / 0.
  s = largest != 0.0f ? spread / largest : 0.0f;
  if (spread == 0.0f) {
    h = 0.0f;
    s = 0.0f;
  } else if (r == largest) {
    h = (g - b) / spread;
  } else if (g == largest) {
    h = (b - r) / spread;
  } else {
    h = (r - g) / spread;
  }
}

}  // namespace regdesc
