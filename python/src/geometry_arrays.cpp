// Region and homography arrays as the library's geometry.
#include "geometry_arrays.h"

#include <cmath>
#include <string>

namespace regdesc::python {

namespace {

// Turns Python arrays into the ellipse and homography structs of the library. realMatrix first
// refuses a wrong element type, rank or column count, so the loops here can walk plain rows of
// doubles.
constexpr int frame_fields = 5;  // x y a b c

}  // namespace

std::vector<EllipseRegion> ellipsesOf(const py::handle& object, const char* what) {
  const auto frames = realMatrix(object, frame_fields, what);
  std::vector<EllipseRegion> regions(static_cast<std::size_t>(frames.shape(0)));
  const double* row = frames.data();
  for (EllipseRegion& region : regions) {
    region = {row[0], row[1], row[2], row[3], row[4]};
    // The matrix is C-contiguous, so this step lands on the next region: region 2 starts at
    // element 10.
    row += frame_fields;
  }
  return regions;
}

Homography homographyOf(const py::handle& object, const char* what) {
  const auto matrix = realMatrix(object, 3, what);
  if (matrix.shape(0) != 3)
    throw py::value_error(std::string(what) + " must have 3 rows, not " + std::to_string(matrix.shape(0)));
  Homography homography;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const double value = matrix.at(r, c);
      // realMatrix checks type and shape but lets NaN and infinity through.
      if (!std::isfinite(value)) throw py::value_error(std::string(what) + " holds a non-finite number");
      homography.h[r][c] = value;
    }
  return homography;
}

}  // namespace regdesc::python
