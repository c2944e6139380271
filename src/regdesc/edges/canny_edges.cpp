// Canny edge detector with hysteresis by connected-component labelling.
#include <regdesc/edges/canny_edges.h>

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <iostream>
#include <vector>

#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/filters/recursive_gaussian.h>
#include <regdesc/edges/label_classes.h>

namespace regdesc {

namespace {

// True when every image is a float image of the first one's size; otherwise prints the
// one-line message of the detector.
bool sameFloatImages(std::initializer_list<const ImageContent*> images) {
  const ImageContent* first = *images.begin();
  for (const ImageContent* img : images) {
    if (!isFloatImage(img) || img->width != first->width || img->height != first->height) {
      std::cout << "cannyEdges: needs float images of the same size" << std::endl;
      return false;
    }
  }
  return true;
}

// mag->getValue(x, y), with the common case (all four neighbours inside) inlined. The
// arithmetic is the same as getValue's, so the value is identical.
inline float bilinearValue(ImageContent* mag, float x, float y) {
  const float fx0 = std::floor(x), fy0 = std::floor(y);
  if (fx0 >= 0.0f && fy0 >= 0.0f && fx0 < static_cast<float>(mag->width - 1) &&
      fy0 < static_cast<float>(mag->height - 1)) {
    const int ix = static_cast<int>(fx0), iy = static_cast<int>(fy0);
    const float fx = x - ix, fy = y - iy;
    const float* row0 = mag->floatGray[iy];
    const float* row1 = mag->floatGray[iy + 1];
    return static_cast<float>((1.0 - fy) * ((1.0 - fx) * row0[ix] + fx * row0[ix + 1]) +
                              fy * ((1.0 - fx) * row1[ix] + fx * row1[ix + 1]));
  }
  return mag->getValue(x, y);
}

// sqrtf(dx^2 + dy^2) per pixel into mag.
void gradientMagnitude(const ImageContent* dx, const ImageContent* dy, ImageContent* mag) {
  const float* gx = dx->floatGray[0];
  const float* gy = dy->floatGray[0];
  float* m = mag->floatGray[0];
  for (unsigned i = 0; i < mag->size; ++i) m[i] = std::sqrt(gx[i] * gx[i] + gy[i] * gy[i]);
}

}  // namespace

void cannyEdges(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* out,
                ImageContent* labels, float low, float high, int& nLabels) {
  if (!sameFloatImages({mag, dx, dy, out, labels})) return;
  const int width = static_cast<int>(mag->width), height = static_cast<int>(mag->height);
  if (width <= 3 || height <= 3) {
    nLabels += 1;
    return;
  }
  // Provisional labels in a buffer of our own, so that whatever the caller left in the
  // label image can never be taken for a label.
  std::vector<int> provisional(static_cast<std::size_t>(width) * height, 0);
  auto label = [&](int x, int y) -> int& {
    return provisional[static_cast<std::size_t>(y) * width + x];
  };
  LabelClasses classes;

  // Pass 1: non-maximum suppression along the gradient and provisional labels; a pixel
  // takes the label of its first labelled neighbour above or to the left.
  for (int y = 1; y <= height - 3; ++y) {
    const float* m = mag->floatGray[y];
    const float* gx = dx->floatGray[y];
    const float* gy = dy->floatGray[y];
    for (int x = 1; x <= width - 3; ++x) {
      const float v = m[x];
      if (!(v > low)) continue;  // also drops a NaN magnitude
      const float tx = gx[x] / v, ty = gy[x] / v;
      const float ahead = bilinearValue(mag, static_cast<float>(x) + tx, static_cast<float>(y) + ty);
      const float behind = bilinearValue(mag, static_cast<float>(x) - tx, static_cast<float>(y) - ty);
      if (ahead > v || behind >= v) continue;
      const bool strong = v > high;
      if (strong) out->floatGray[y][x] = canny_strong_edge;
      int found = label(x - 1, y - 1);
      if (found == 0) found = label(x, y - 1);
      if (found == 0) found = label(x + 1, y - 1);
      if (found == 0) found = label(x - 1, y);
      if (found != 0) {
        label(x, y) = found;
        if (strong) classes.markStrong(found);
      } else {
        label(x, y) = classes.add(strong);
      }
    }
  }

  // Pass 2: join the classes of 8-connected labels (each pair seen once, from its
  // upper or left member).
  for (int y = 1; y <= height - 3; ++y) {
    for (int x = 1; x <= width - 3; ++x) {
      const int l = label(x, y);
      if (l == 0) continue;
      for (const int n : {label(x + 1, y), label(x, y + 1), label(x + 1, y + 1), label(x - 1, y + 1)})
        if (n != 0) classes.join(l, n);
    }
  }

  // Pass 3: representatives into the label image, class strength into the edge image.
  for (int y = 1; y <= height - 3; ++y) {
    float* o = out->floatGray[y];
    float* lab = labels->floatGray[y];
    for (int x = 1; x <= width - 3; ++x) {
      const int l = label(x, y);
      if (l == 0) continue;
      const int rep = classes.find(l);
      if (classes.isStrong(rep)) {
        o[x] = canny_strong_edge;
      } else {
        o[x] = o[x] == 0.0f ? canny_weak_edge : canny_strong_edge;
      }
      lab[x] = static_cast<float>(rep);
      if (rep > nLabels) nLabels = rep;
    }
  }
  nLabels += 1;
}

void cannyEdges(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* out,
                float low, float high) {
  if (!sameFloatImages({dx, dy, mag, out})) return;
  ImageContent labels(dx->height, dx->width, "float", 0.0f);
  int nLabels = 0;
  cannyEdges(dx, dy, mag, out, &labels, low, high, nLabels);
}

void cannyEdges(ImageContent* dx, ImageContent* dy, ImageContent* out, float low, float high) {
  if (!sameFloatImages({dx, dy, out})) return;
  ImageContent mag(dx->height, dx->width, "float");
  gradientMagnitude(dx, dy, &mag);
  cannyEdges(dx, dy, &mag, out, low, high);
}

void cannyEdges(ImageContent* img, ImageContent* out, float low, float high) {
  if (!sameFloatImages({img, out})) return;
  ImageContent dx(img->height, img->width, "float");
  ImageContent dy(img->height, img->width, "float");
  dX2(img, &dx);
  dY2(img, &dy);
  cannyEdges(&dx, &dy, out, low, high);
}

void cannyEdges(ImageContent* img, ImageContent* out, float scale, float low, float high) {
  if (!sameFloatImages({img, out})) return;
  ImageContent dx(img->height, img->width, "float");
  ImageContent dy(img->height, img->width, "float");
  deriche::dX(img, &dx, scale);
  deriche::dY(img, &dy, scale);
  cannyEdges(&dx, &dy, out, low, high);
}

}  // namespace regdesc
