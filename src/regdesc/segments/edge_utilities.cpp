// Junction test, gamma filter and drawing of edge chains.
#include <regdesc/segments/edge_utilities.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include <regdesc/filters/filter_images.h>

namespace regdesc {

namespace {

constexpr float junction_min_value = 100.0f;  // weaker pixels are never junctions
constexpr int junction_min_branches = 3;      // edge neighbours of a junction
constexpr double gamma_gain = 16.0;           // sqrt(255) * 16 ~ 255

// Coordinates are signed and wider than the image's unsigned sizes, so -1 compares as negative
// instead of turning into a huge unsigned number.
bool inside(const ImageContent* img, long long x, long long y) {
  return x >= 0 && y >= 0 && x < img->width && y < img->height;
}

}  // namespace

// Scans the 3 x 3 block once, counting edge neighbours and giving up at the first one that is not
// weaker than the centre.
bool breakPoint(ImageContent* edges, ImageContent* values, int x, int y) {
  if (!isFloatImage(edges) || !isFloatImage(values) || edges->width != values->width ||
      edges->height != values->height) {
    std::cout << "breakPoint: needs two float images of the same size" << std::endl;
    return false;
  }
  if (!inside(edges, x, y)) return false;
  const float c = values->floatGray[y][x];
  // Written as !(c > limit) so that a NaN value is refused too.
  if (edges->floatGray[y][x] == 0.0f || !(c > junction_min_value)) return false;
  int branches = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      const long long nx = static_cast<long long>(x) + dx, ny = static_cast<long long>(y) + dy;
      // inside is tested first, so that pixels beyond the border are never read.
      const bool isEdge = inside(edges, nx, ny) && edges->floatGray[ny][nx] != 0.0f;
      const float neighbour = isEdge ? values->floatGray[ny][nx] : 0.0f;
      if (isEdge) ++branches;
      // Equal values fail as well, so of two equally strong adjacent edge pixels neither is a
      // junction.
      if (!(c > neighbour)) return false;
    }
  }
  return branches >= junction_min_branches;
}

void gammaFilter(ImageContent* img) {
  if (!isFloatImage(img)) return;
  float* samples = img->floatGray[0];
  for (unsigned i = 0; i < img->size; ++i) {
    // With 0 as the first argument, std::max also turns a NaN sample into 0. For example, 4
    // becomes 2 * 16 = 32.
    const double v = std::max(0.0f, samples[i]);
    samples[i] = static_cast<float>(std::sqrt(v) * gamma_gain);
  }
}

void drawEdge(ImageContent* img, Segment* seg, int value) {
  if (!isFloatImage(img) || seg == nullptr) return;
  // Stops at the shorter of the two lists, so a point lacking one coordinate is not read.
  const std::size_t n = std::min(seg->xs.size(), seg->ys.size());
  for (std::size_t i = 0; i < n; ++i) {
    // The sum is formed in long long so that a large centre plus offset cannot overflow int before
    // the bounds test.
    const long long x = static_cast<long long>(seg->cx) + seg->xs[i];
    const long long y = static_cast<long long>(seg->cy) + seg->ys[i];
    if (inside(img, x, y)) img->floatGray[y][x] = static_cast<float>(value);
  }
}

}  // namespace regdesc
