// Arrays as the geometry the evaluation and the drawing work on: N x 5 region arrays as
// ellipses "x y a b c" in double, 3 x 3 arrays as homographies.
#pragma once

#include <vector>

#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_set.h>

#include "bindings.h"

namespace regdesc::python {

// The ellipses of an N x 5 array of real numbers, read in double as the evaluation reads
// a region file; TypeError or ValueError naming what for another array.
std::vector<EllipseRegion> ellipsesOf(const py::handle& object, const char* what);

// The homography of a 3 x 3 array of finite real numbers (row by row, image 1 -> image
// 2); ValueError naming what for another shape or a non-finite element.
Homography homographyOf(const py::handle& object, const char* what);

}  // namespace regdesc::python
