// Colour SIFT sampling and its multilinear histogram.
#include <regdesc/descriptors/color_sift.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <type_traits>

#include <regdesc/descriptors/color_spaces.h>
#include <regdesc/descriptors/color_window.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

constexpr float pi_float = 3.14159265358979323846f;
// Offsets of the window edge map to +-1.5 cells, the outer edges of the 2 x 2 grid.
constexpr double color_sift_span = 1.5 * color_sift_cells;

// Spatial coordinates take the bin below them, also when negative.
int spatialBin(float c) { return c < 0.0f ? static_cast<int>(c - 1.0f) : static_cast<int>(c); }

// Weight of offset 0 or 1 from the lower bin at fraction f.
float share(int offset, float f) { return offset == 0 ? 1.0f - f : f; }

// Every 8-bit sample divided by 255 in double, stored as float.
struct UnitSamples {
  float value[256];
  UnitSamples() {
    for (int v = 0; v < 256; ++v) value[v] = static_cast<float>(v / 255.0);
  }
};
const UnitSamples unit_samples;

// Multiplies in double and rounds to float: the partial products are part of the result.
float times(float a, float b) { return static_cast<float>(static_cast<double>(a) * b); }

// The body of AddColorSample; computeColorSift instantiates it with its constant sizes
// so that the compiler can unroll the neighbour loops.
template <typename LevelCount, typename CellCount>
void addColorSample(float* hist, float c0, float c1, float c2, float c3, float c4, LevelCount N,
                    CellCount M) {
  // Coordinates with no neighbour in range add nothing; skipping them also keeps every
  // truncation below defined (no huge or NaN values reach an int conversion).
  const float fN = static_cast<float>(N), fM = static_cast<float>(M);
  if (!(c3 > -1.0f && c3 < fM) || !(c4 > -1.0f && c4 < fM)) return;
  for (const float c : {c0, c1, c2}) {
    if (!(c > -2.0f && c < fN + 1.0f)) return;
  }
  const int k3 = spatialBin(c3), k4 = spatialBin(c4);
  const int k2 = static_cast<int>(c2), k1 = static_cast<int>(c1), k0 = static_cast<int>(c0);
  const float f3 = c3 - static_cast<float>(k3), f4 = c4 - static_cast<float>(k4);
  const float f2 = c2 - static_cast<float>(k2), f1 = c1 - static_cast<float>(k1);
  const float f0 = c0 - static_cast<float>(k0);
  const auto inside = [](int index, int count) { return index >= 0 && index < count; };
  for (int a = 0; a < 2; ++a) {
    const int i3 = k3 + a;
    if (!inside(i3, M)) continue;
    const float w3 = share(a, f3);
    for (int b = 0; b < 2; ++b) {
      const int i4 = k4 + b;
      if (!inside(i4, M)) continue;
      const float w4 = times(w3, share(b, f4));
      for (int c = 0; c < 2; ++c) {
        const int i2 = k2 + c;
        if (!inside(i2, N)) continue;
        const float w2 = times(w4, share(c, f2));
        for (int d = 0; d < 2; ++d) {
          const int i1 = k1 + d;
          if (!inside(i1, N)) continue;
          const float w1 = times(w2, share(d, f1));
          for (int e = 0; e < 2; ++e) {
            const int i0 = k0 + e;
            if (!inside(i0, N)) continue;
            hist[(((i3 * M + i4) * N + i2) * N + i1) * N + i0] += times(w1, share(e, f0));
          }
        }
      }
    }
  }
}

}  // namespace

void AddColorSample(float* hist, float c0, float c1, float c2, float c3, float c4, float, float,
                    int N, int M) {
  if (hist == nullptr || N <= 0 || M <= 0) return;
  addColorSample(hist, c0, c1, c2, c3, c4, N, M);
}

void computeColorSift(ImageContent* image, FeatureDescriptor* record) {
  if (record == nullptr) return;
  record->allocVec(color_sift_length);
  record->setType(mergeType(record->getType(), color_region_kind_mask, DCOLOR));
  if (image == nullptr || image->bufferType != BUF_3UCHAR) {
    std::cout << "computeColorSift: the image is not an 8-bit colour image" << std::endl;
    return;
  }
  const ColorWindow window = colorWindow(*record);
  const long long width = image->width, height = image->height;
  if (window.r <= 0 || window.cx < 0 || window.cx >= width || window.cy < 0 ||
      window.cy >= height) {
    return;
  }
  const long long dxFirst = -std::min(window.r, window.cx);
  const long long dxLast = std::min(window.r, width - window.cx - 1);
  const long long dyFirst = -std::min(window.r, window.cy);
  const long long dyLast = std::min(window.r, height - window.cy - 1);

  float angle = record->getAngle();
  if (!(angle >= -pi_float && angle <= pi_float)) angle = 0.0f;
  const float o = static_cast<float>(color_sift_span / (2.0 * static_cast<double>(window.r)));  // double, stored as float
  // The grid turns with the region like SIFT's: p runs along (cos angle, sin angle) in
  // (column, row), the direction the orientation angles measure.
  const float sn = std::sin(angle), cs = std::cos(angle);
  float* vec = record->vec;
  const float levels = static_cast<float>(color_sift_levels);
  for (long long dx = dxFirst; dx <= dxLast; ++dx) {
    const long long column = window.cx + dx;
    for (long long dy = dyFirst; dy <= dyLast; ++dy) {
      const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
      const float pRotated = (sn * fdy + cs * fdx) * o;  // along the orientation
      const float qRotated = (cs * fdy - sn * fdx) * o;  // across it
      const float p = pRotated + 0.5f, q = qRotated + 0.5f;
      if (!(p > -1.0f && p < 2.0f)) continue;
      if (!(q > -1.0f && q < 2.0f)) continue;
      const long long row = window.cy + dy;
      const float red = unit_samples.value[image->ucharRed[row][column]];
      const float green = unit_samples.value[image->ucharGreen[row][column]];
      const float blue = unit_samples.value[image->ucharBlue[row][column]];
      float y, u, v;
      rgb_to_yuv(red, green, blue, y, u, v);
      addColorSample(vec, levels * y, levels * u, levels * v, p, q,
                     std::integral_constant<int, color_sift_levels>(),
                     std::integral_constant<int, color_sift_cells>());
    }
  }
  normalizeFeature(vec, color_sift_length);
}

}  // namespace regdesc
