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
  return {x,
          y,
          a * a * c * c + b * b * s * s,
          (a * a - b * b) * c * s,
          a * a * s * s + b * b * c * c,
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

// A region as its centre and ellipse matrix [a b; b c] (points d with d^T E d = 1).
struct TestEllipse {
  double x, y, a, b, c;
};

// The region seen through p -> M p + t: E becomes M^-T E M^-1.
inline TestEllipse mapRegion(const TestEllipse& e, const double m[4], double tx, double ty) {
  const double det = m[0] * m[3] - m[1] * m[2];
  const double i11 = m[3] / det, i12 = -m[1] / det, i21 = -m[2] / det, i22 = m[0] / det;
  const double t11 = e.a * i11 + e.b * i21, t12 = e.a * i12 + e.b * i22;
  const double t21 = e.b * i11 + e.c * i21, t22 = e.b * i12 + e.c * i22;
  return {m[0] * e.x + m[1] * e.y + tx, m[2] * e.x + m[3] * e.y + ty, i11 * t11 + i21 * t21,
          i11 * t12 + i21 * t22, i12 * t12 + i22 * t22};
}

// Overlap error 1 - |A n B| / |A u B| of two regions, counted on a 64 x 64 grid over
// the union's box. It does not change when both are scaled alike (as the usual
// normalisation of A to radius 30 does).
inline double overlapError(const TestEllipse& a, const TestEllipse& b) {
  auto halfWidths = [](const TestEllipse& e, double& ex, double& ey) {
    const double det = e.a * e.c - e.b * e.b;
    ex = std::sqrt(e.c / det);
    ey = std::sqrt(e.a / det);
  };
  double eax, eay, ebx, eby;
  halfWidths(a, eax, eay);
  halfWidths(b, ebx, eby);
  const double bx = b.x - a.x, by = b.y - a.y;
  const double x0 = std::min(-eax, bx - ebx), x1 = std::max(eax, bx + ebx);
  const double y0 = std::min(-eay, by - eby), y1 = std::max(eay, by + eby);
  constexpr int grid = 64;
  long both = 0, either = 0;
  for (int i = 0; i < grid; ++i)
    for (int j = 0; j < grid; ++j) {
      const double x = x0 + (x1 - x0) * (j + 0.5) / grid, y = y0 + (y1 - y0) * (i + 0.5) / grid;
      const bool inA = a.a * x * x + 2 * a.b * x * y + a.c * y * y <= 1;
      const double u = x - bx, v = y - by;
      const bool inB = b.a * u * u + 2 * b.b * u * v + b.c * v * v <= 1;
      both += inA && inB;
      either += inA || inB;
    }
  return either == 0 ? 1 : 1 - static_cast<double>(both) / either;
}

}  // namespace regdesc::test
