// Test support: hand-drawn gradient images for the tests of the edge road (Canny edges
// and contour segments): edge pixels get a magnitude and a unit gradient direction;
// everything else is 0.
#pragma once

#include <cmath>

#include <regdesc/image/image_content.h>

namespace regdesc::test {

struct GradientFixture {
  ImageContent dx, dy, mag, ori, out;
  GradientFixture(unsigned rows, unsigned columns)
      : dx(rows, columns, "float", 0.0f),
        dy(rows, columns, "float", 0.0f),
        mag(rows, columns, "float", 0.0f),
        ori(rows, columns, "float", 0.0f),
        out(rows, columns, "float", 0.0f) {}
  // Pixel (x, y) with magnitude m and gradient direction (ux, uy), a unit vector.
  void set(int x, int y, float m, float ux, float uy) {
    mag.floatGray[y][x] = m;
    dx.floatGray[y][x] = m * ux;
    dy.floatGray[y][x] = m * uy;
    ori.floatGray[y][x] = static_cast<float>(std::atan2(static_cast<double>(uy), static_cast<double>(ux)));
  }
  // A vertical edge (gradient along x) at column x, rows y0..y1.
  void vertical(int x, int y0, int y1, float m) {
    for (int y = y0; y <= y1; ++y) set(x, y, m, 1.0f, 0.0f);
  }
  // A horizontal edge (gradient along y) at row y, columns x0..x1.
  void horizontal(int y, int x0, int x1, float m) {
    for (int x = x0; x <= x1; ++x) set(x, y, m, 0.0f, 1.0f);
  }
};

}  // namespace regdesc::test
