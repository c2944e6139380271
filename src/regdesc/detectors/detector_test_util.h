// Synthetic images with known regions for the detector tests: Gaussian blobs of given
// centre and covariance on a flat background, rendered analytically, so that an image
// warped by an affine map is rendered exactly as well.
#pragma once

#include <cmath>
#include <vector>

#include <regdesc/image/image_content.h>

namespace regdesc::test {

// A blob: amplitude * exp(-d^T C^-1 d / 2), d = pixel - centre, C = [cxx cxy; cxy cyy].
struct Blob {
  double x, y;
  double cxx, cxy, cyy;
  double amplitude;
};

// An isotropic blob of scale sigma.
inline Blob roundBlob(double x, double y, double sigma, double amplitude) {
  return {x, y, sigma * sigma, 0, sigma * sigma, amplitude};
}

// A blob of semi-axes a (along angle, radians from the x axis) and b.
inline Blob ellipticalBlob(double x, double y, double a, double b, double angle, double amplitude) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {x, y, a * a * c * c + b * b * s * s, (a * a - b * b) * c * s, a * a * s * s + b * b * c * c,
          amplitude};
}

// The blob seen through the affine map p -> M p + t (M = [m11 m12; m21 m22]).
inline Blob mapBlob(const Blob& b, const double m[4], double tx, double ty) {
  Blob r = b;
  r.x = m[0] * b.x + m[1] * b.y + tx;
  r.y = m[2] * b.x + m[3] * b.y + ty;
  // M C M^T
  const double a11 = m[0] * b.cxx + m[1] * b.cxy, a12 = m[0] * b.cxy + m[1] * b.cyy;
  const double a21 = m[2] * b.cxx + m[3] * b.cxy, a22 = m[2] * b.cxy + m[3] * b.cyy;
  r.cxx = a11 * m[0] + a12 * m[1];
  r.cxy = a11 * m[2] + a12 * m[3];
  r.cyy = a21 * m[2] + a22 * m[3];
  return r;
}

// A float grey image of background plus the blobs.
inline void renderBlobs(ImageContent& image, unsigned width, unsigned height, double background,
                        const std::vector<Blob>& blobs) {
  image.initFloat(height, width);
  for (unsigned r = 0; r < height; ++r)
    for (unsigned c = 0; c < width; ++c) {
      double v = background;
      for (const Blob& b : blobs) {
        const double det = b.cxx * b.cyy - b.cxy * b.cxy;
        const double dx = c - b.x, dy = r - b.y;
        const double q = (b.cyy * dx * dx - 2 * b.cxy * dx * dy + b.cxx * dy * dy) / det;
        v += b.amplitude * std::exp(-0.5 * q);
      }
      image.floatGray[r][c] = static_cast<float>(v);
    }
}

}  // namespace regdesc::test
