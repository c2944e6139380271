// Fundamental matrix from eight or more points: the normalised eight-point algorithm.
#include <regdesc/verification/model_solvers.h>

#include <cmath>

#include <regdesc/verification/point_normalisation.h>
#include <regdesc/verification/small_svd.h>

namespace regdesc {

namespace {

// Estimates one fundamental matrix by least squares, each chosen correspondence adding one
// weighted epipolar equation in normalised coordinates. The null vector found is forced to rank
// two, reshaped row by row into a matrix and taken back to pixel coordinates with the same two
// normalisations that were applied to the points. A model is appended only when every step
// succeeds.
constexpr int unknowns = 9;
constexpr std::size_t min_points = 8;

}  // namespace

bool fundamentalEightPoint(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                           const std::vector<double>& weights, std::vector<GeometryModel>& models) {
  if (chosen.size() < min_points) return false;
  PointNormalisation first, second;
  if (!normalisationOf(all, chosen, weights, first, second)) return false;
  NullSpaceSystem system;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    // Scaling a row by the root makes its squared error count with the weight itself: a weight of
    // 0.25 halves the row.
    const double root = weights.empty() ? 1.0 : std::sqrt(weights[k]);
    const Correspondence c = normalised(all[chosen[k]], first, second);
    const double x = c.x1, y = c.y1, u = c.x2, v = c.y2;
    const double row[unknowns] = {root * u * x, root * u * y, root * u, root * v * x, root * v * y,
                                  root * v, root * x, root * y, root};
    system.addRow(row);
  }
  double f[unknowns];
  if (!system.solve(f)) return false;
  // The linear solution does not by itself satisfy det F = 0, so the rank is imposed afterwards.
  enforceRankTwo(f);
  GeometryModel normalisedModel;
  for (int k = 0; k < unknowns; ++k) normalisedModel.m[k / 3][k % 3] = f[k];
  GeometryModel model = denormaliseFundamental(normalisedModel, first, second);
  if (!normaliseModel(VerifyModel::fundamental, model)) return false;
  models.push_back(model);
  return true;
}

}  // namespace regdesc
