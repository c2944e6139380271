// The quality of a model: a graduated consensus in the manner of sigma-consensus
// (MAGSAC). With u = r / threshold, a truncated quadratic loss min(1, (r / k sigma)^2)
// averaged over a noise level sigma uniform in (0, threshold / k] is
//   L(u) = 2 u - u^2 for u < 1, and 1 beyond,
// so a correspondence adds (1 - u)^2 to the score: 1 at a perfect fit, falling smoothly
// to 0 at the threshold. No single threshold choice decides which points count fully.
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>

namespace regdesc {

struct ConsensusScore {
  double score = 0;         // sum of (1 - u)^2 in correspondence order
  std::size_t inliers = 0;  // residual below the threshold
};

ConsensusScore scoreModel(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all,
                          double threshold);

// The weight of each correspondence in a least-squares refit: (1 - u^2)^2 below the
// threshold, 0 beyond (so only the graduated inliers pull). Writes the indices with a
// positive weight to chosen and their weights to weights.
void refitWeights(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all,
                  double threshold, std::vector<std::size_t>& chosen, std::vector<double>& weights);

// Indices with a residual below the threshold, increasing.
std::vector<std::size_t> modelInliers(VerifyModel kind, const GeometryModel& model,
                                      const std::vector<Correspondence>& all, double threshold);

}  // namespace regdesc
