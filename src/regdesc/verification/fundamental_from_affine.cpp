// Fundamental matrix from affine correspondences. Moving x1 by d moves x2 by A d; the
// epipolar constraint holding to first order along d for every d gives
//   A^T (F x1)_{0,1} + (F^T x2)_{0,1} = 0,
// two equations linear in F beside x2^T F x1 = 0.
#include <regdesc/verification/model_solvers.h>

#include <regdesc/verification/point_normalisation.h>
#include <regdesc/verification/small_svd.h>

namespace regdesc {

namespace {

constexpr int rows_per_correspondence = 3;
constexpr int unknowns = 9;

}  // namespace

bool fundamentalFromAffine(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                           std::vector<GeometryModel>& models) {
  if (chosen.size() < 3) return false;
  PointNormalisation first, second;
  if (!normalisationOf(all, chosen, {}, first, second)) return false;
  std::vector<double> a;
  a.reserve(chosen.size() * rows_per_correspondence * unknowns);
  for (std::size_t index : chosen) {
    const Correspondence c = normalised(all[index], first, second);
    const double x = c.x1, y = c.y1, u = c.x2, v = c.y2;
    const double rows[rows_per_correspondence][unknowns] = {
        {u * x, u * y, u, v * x, v * y, v, x, y, 1},
        {c.a11 * x + u, c.a11 * y, c.a11, c.a21 * x + v, c.a21 * y, c.a21, 1, 0, 0},
        {c.a12 * x, c.a12 * y + u, c.a12, c.a22 * x, c.a22 * y + v, c.a22, 0, 1, 0}};
    for (const auto& row : rows) a.insert(a.end(), row, row + unknowns);
  }
  double f[unknowns];
  if (!leastSquaresNullVector(a, static_cast<int>(chosen.size()) * rows_per_correspondence, unknowns, f))
    return false;
  enforceRankTwo(f);
  GeometryModel normalisedModel;
  for (int k = 0; k < unknowns; ++k) normalisedModel.m[k / 3][k % 3] = f[k];
  GeometryModel model = denormaliseFundamental(normalisedModel, first, second);
  if (!normaliseModel(VerifyModel::fundamental, model)) return false;
  models.push_back(model);
  return true;
}

}  // namespace regdesc
