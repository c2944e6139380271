// Geometric refinement of a homography: weighted least squares of the transfer distances
// in image 2 (the residual the verification scores), by Levenberg-Marquardt over the
// eight elements other than h22 = 1. The direct linear transform minimises an algebraic
// error instead, which weighs points by their projective depth.
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>

namespace regdesc {

// Refines model (h22 != 0) on the chosen correspondences with their weights (> 0). False,
// model unchanged, when fewer than four are chosen, h22 is zero or no step lowers the cost.
bool refineHomography(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                      const std::vector<double>& weights, GeometryModel& model);

}  // namespace regdesc
