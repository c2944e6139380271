// Graduated consensus of a model over all correspondences.
#include <regdesc/verification/consensus_score.h>

namespace regdesc {

ConsensusScore scoreModel(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all,
                          double threshold) {
  ConsensusScore result;
  const double inverse = 1 / threshold;
  for (const Correspondence& c : all) {
    const double u = modelResidual(kind, model, c) * inverse;
    if (u < 1) {
      result.score += (1 - u) * (1 - u);
      ++result.inliers;
    }
  }
  return result;
}

void refitWeights(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all,
                  double threshold, std::vector<std::size_t>& chosen, std::vector<double>& weights) {
  chosen.clear();
  weights.clear();
  const double inverse = 1 / threshold;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const double u = modelResidual(kind, model, all[i]) * inverse;
    if (u < 1) {
      chosen.push_back(i);
      weights.push_back((1 - u * u) * (1 - u * u));
    }
  }
}

std::vector<std::size_t> modelInliers(VerifyModel kind, const GeometryModel& model,
                                      const std::vector<Correspondence>& all, double threshold) {
  std::vector<std::size_t> inliers;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (modelResidual(kind, model, all[i]) < threshold) inliers.push_back(i);
  return inliers;
}

}  // namespace regdesc
