// The geometry solvers, each in its own file: a model from the chosen correspondences
// (minimal samples and least-squares fits alike). Every solver takes all correspondences,
// the indices it uses and, for the least-squares fits, a weight per chosen index (empty:
// all 1); it appends its solutions (none, one, or up to three for the seven-point
// solver) to models and returns false when the points are degenerate for it.
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>

namespace regdesc {

// Homography from affine correspondences (two or more): each gives two point equations
// and four equations saying that the Jacobian of H at x1 is its local affine map.
bool homographyFromAffine(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                          std::vector<GeometryModel>& models);

// Homography from four or more points: the normalised direct linear transform; rows of
// point k are scaled by sqrt(weights[k]).
bool homographyFromPoints(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                          const std::vector<double>& weights, std::vector<GeometryModel>& models);

// Fundamental matrix from three or more affine correspondences: each gives the epipolar
// equation and two equations from the derivative of the epipolar constraint along its
// local affine map; the result is made rank 2.
bool fundamentalFromAffine(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                           std::vector<GeometryModel>& models);

// Fundamental matrix from exactly seven points: the one-parameter family of the
// two-dimensional null space, cut by det F = 0 (one or three real solutions).
bool fundamentalSevenPoint(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                           std::vector<GeometryModel>& models);

// Fundamental matrix from eight or more points: the normalised eight-point algorithm,
// made rank 2; rows weighted by sqrt(weights[k]).
bool fundamentalEightPoint(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                           const std::vector<double>& weights, std::vector<GeometryModel>& models);

// Affine map from one affine correspondence: x2 = A (x - x1) + x2.
bool affineFromCorrespondence(const Correspondence& c, std::vector<GeometryModel>& models);

// Affine map from three or more points by weighted least squares.
bool affineFromPoints(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                      const std::vector<double>& weights, std::vector<GeometryModel>& models);

}  // namespace regdesc
