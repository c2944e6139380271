// Samples that cannot determine a model: coincident points, three collinear points in a
// four-point homography sample, and affine maps that reverse orientation (no view of a
// plane does that to a point in front of both cameras).
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>

namespace regdesc {

// True when the sample of the given model kind, solved from affine maps (useAffine) or
// from points, is degenerate. separation: the smallest distance, pixels, at which two
// sample points count as distinct.
bool degenerateSample(VerifyModel kind, bool useAffine, const std::vector<Correspondence>& all,
                      const std::vector<std::size_t>& sample, double separation);

// True when a homography found from a sample maps one of its points to or behind the
// line at infinity or reverses orientation there (Jacobian determinant not positive).
bool implausibleHomography(const GeometryModel& model, const std::vector<Correspondence>& all,
                           const std::vector<std::size_t>& sample);

}  // namespace regdesc
