// Conditioning of the linear solvers: each image's points are moved to their centroid and
// scaled to a mean distance of sqrt(2) from it; local affine maps scale by the ratio of
// the two scales.
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>

namespace regdesc {

// x' = scale (x - cx), y' = scale (y - cy).
struct PointNormalisation {
  double cx = 0, cy = 0, scale = 1;
};

// The normalisations of the two images' points of the chosen correspondences (weights,
// when not empty, weigh the centroid and the mean distance; zero weights leave points
// out). False when the points coincide or the weights are all zero.
bool normalisationOf(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                     const std::vector<double>& weights, PointNormalisation& first, PointNormalisation& second);

// The correspondence in normalised coordinates.
Correspondence normalised(const Correspondence& c, const PointNormalisation& first, const PointNormalisation& second);

// H = T2^-1 Hn T1 (homographies and affine maps), F = T2^T Fn T1 (fundamental matrices).
GeometryModel denormaliseTransfer(const GeometryModel& normalisedModel, const PointNormalisation& first,
                                  const PointNormalisation& second);
GeometryModel denormaliseFundamental(const GeometryModel& normalisedModel, const PointNormalisation& first,
                                     const PointNormalisation& second);

}  // namespace regdesc
