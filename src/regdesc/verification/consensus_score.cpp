// Graduated consensus of a model over all correspondences.
#include <regdesc/verification/consensus_score.h>

#include <cmath>

namespace regdesc {

namespace {

// The loop of scoreModel for one kind of residual, so that it is inlined.
template <double (*squaredResidual)(const GeometryModel&, const Correspondence&)>
ConsensusScore scoreWith(const GeometryModel& model, const std::vector<Correspondence>& all, double threshold) {
  ConsensusScore result;
  const double squaredThreshold = threshold * threshold;
  for (const Correspondence& c : all) {
    const double squared = squaredResidual(model, c);
    // The strict comparison also drops a NaN residual, and with a zero threshold no squared
    // residual passes, so the division below is not reached.
    if (squared < squaredThreshold) {
      // The square root is taken only for inliers. With threshold 2 and a squared residual of 1, u
      // is 0.5 and the score grows by 0.25.
      const double u = std::sqrt(squared) / threshold;
      result.score += (1 - u) * (1 - u);
      ++result.inliers;
    }
  }
  return result;
}

}  // namespace

ConsensusScore scoreModel(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all,
                          double threshold) {
  // The residual is picked once here, outside the loop; every kind other than fundamental uses the
  // transfer residual.
  if (kind == VerifyModel::fundamental) return scoreWith<sampsonSquaredResidual>(model, all, threshold);
  return scoreWith<transferSquaredResidual>(model, all, threshold);
}

void refitWeights(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all,
                  double threshold, std::vector<std::size_t>& chosen, std::vector<double>& weights) {
  // Both outputs are emptied first and then grow together, so weights[k] belongs to
  // all[chosen[k]], the layout the least-squares solvers read.
  chosen.clear();
  weights.clear();
  const double squaredThreshold = threshold * threshold;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const double squared = modelSquaredResidual(kind, model, all[i]);
    if (squared < squaredThreshold) {
      // Works from squares without a root: threshold 2 and a squared residual of 1 give a share of
      // 0.75 and a weight of 0.5625.
      const double share = 1 - squared / squaredThreshold;  // 1 - u^2
      chosen.push_back(i);
      weights.push_back(share * share);
    }
  }
}

std::vector<std::size_t> modelInliers(VerifyModel kind, const GeometryModel& model,
                                      const std::vector<Correspondence>& all, double threshold) {
  std::vector<std::size_t> inliers;
  // The same residual and strict test as in refitWeights, so both select the same indices for
  // equal arguments.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (modelSquaredResidual(kind, model, all[i]) < threshold * threshold) inliers.push_back(i);
  return inliers;
}

}  // namespace regdesc
