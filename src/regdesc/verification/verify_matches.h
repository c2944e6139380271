// Match verification: the geometry (homography, fundamental matrix or affine map) that
// best explains a set of correspondences, and the correspondences that agree with it.
//
// The estimator draws samples in PROSAC order (best distance ratio first), solves each
// with the minimal solver (affine correspondences when the matches carry local affine
// maps, points otherwise), scores the models by graduated consensus (consensus_score.h),
// polishes every new best model by iterated weighted least squares on its inliers (local
// optimisation), stops once the stated confidence is reached, and refits the final model
// by weighted least squares (for homographies then by Levenberg-Marquardt on the transfer
// distances). Samples are drawn in batches of fixed sizes (1, 2, 4, ...,
// 64), solved and scored on options.threads threads and taken in order, so the result
// depends on the seed alone, never on the thread count.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>
#include <regdesc/verification/verify_options.h>

namespace regdesc {

struct VerifyResult {
  GeometryModel model;               // normalised as normaliseModel says
  std::vector<std::size_t> inliers;  // indices into the correspondences, increasing
  double score = 0;                  // graduated consensus of the model
  std::size_t samples = 0;           // samples drawn before the stop
  bool usedAffine = false;           // samples were affine correspondences
};

// Verifies correspondences under options. False with a one-line message, result reset,
// when an option is out of range, there are fewer correspondences than
// minVerifyMatches(options.model) or a value is not finite, no sample gives a model (a
// degenerate set: coincident or collinear points), or the best model has fewer inliers
// than minVerifyMatches.
bool verifyMatches(const std::vector<Correspondence>& correspondences, const VerifyOptions& options,
                   VerifyResult& result, std::string& message);

}  // namespace regdesc
