// Colour conversions of single pixels used by the colour descriptors: the JFIF luma and
// chroma transform (chroma offset by 0.5) and an unscaled hue, saturation and value.
#pragma once

namespace regdesc {

// r, g, b in 0..1. Computed in double, stored as float: y = 0.299 r + 0.587 g + 0.114 b,
// u = -0.1687 r + 0.5 - 0.3313 g + 0.5 b, v = 0.5 r + 0.5 - 0.4187 g - 0.0813 b, so that
// u and v also lie in 0..1 (up to rounding).
void rgb_to_yuv(float r, float g, float b, float& y, float& u, float& v);

// r, g, b in 0..255, single precision. With M, m the largest and smallest of the three
// and d = M - m: v = M / 255, s = d / M, and the hue h = (g - b) / d when r is largest,
// (b - r) / d when g is, (r - g) / d otherwise, without sector offsets or scaling to
// degrees. A grey pixel (d = 0) gives h = 0 and s = 0; black (M = 0) gives s = 0, so the
// results are always finite for finite inputs.
void rgb_to_hsv(float r, float g, float b, float& h, float& s, float& v);

}  // namespace regdesc
