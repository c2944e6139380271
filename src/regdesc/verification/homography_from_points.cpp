// Homography from point correspondences: the normalised direct linear transform, two
// equations x2 (h2 . x1) = h0 . x1 and y2 (h2 . x1) = h1 . x1 per point.
#include <regdesc/verification/model_solvers.h>

#include <cmath>

#include <regdesc/verification/point_normalisation.h>
#include <regdesc/verification/small_svd.h>

namespace regdesc {

namespace {

constexpr int unknowns = 9;
constexpr std::size_t min_points = 4;

}  // namespace

bool homographyFromPoints(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                          const std::vector<double>& weights, std::vector<GeometryModel>& models) {
  // Each point gives two equations, so four points give the eight that fix nine elements up to
  // scale.
  if (chosen.size() < min_points) return false;
  PointNormalisation first, second;
  if (!normalisationOf(all, chosen, weights, first, second)) return false;
  NullSpaceSystem system;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    // Scaling a row by the square root multiplies its squared error by the weight itself: weight 4
    // doubles the row and quadruples its squared error.
    const double root = weights.empty() ? 1.0 : std::sqrt(weights[k]);
    const Correspondence c = normalised(all[chosen[k]], first, second);
    // u and v stay unscaled, because each product in the rows already takes one factor of root
    // from x, y or root itself.
    const double x = c.x1 * root, y = c.y1 * root, u = c.x2, v = c.y2;
    const double rows[2][unknowns] = {{x, y, root, 0, 0, 0, -u * x, -u * y, -u * root},
                                      {0, 0, 0, x, y, root, -v * x, -v * y, -v * root}};
    for (const auto& row : rows) system.addRow(row);
  }
  double h[unknowns];
  if (!system.solve(h)) return false;
  GeometryModel normalisedModel;
  for (int k = 0; k < unknowns; ++k) normalisedModel.m[k / 3][k % 3] = h[k];
  GeometryModel model = denormaliseTransfer(normalisedModel, first, second);
  if (!normaliseModel(VerifyModel::homography, model)) return false;
  // Appended only after the last check, so a refusal leaves the caller's list as it was.
  models.push_back(model);
  return true;
}

}  // namespace regdesc
