// Homography from affine correspondences: with w = h20 x + h21 y + h22 and (x', y') the
// mapped point, the Jacobian of H at (x, y) is
//   (1 / w) [h00 - x' h20, h01 - x' h21; h10 - y' h20, h11 - y' h21],
// so a_ij w = h_ij - x'_i h2j is linear in H once x' is the measured point.
#include <regdesc/verification/model_solvers.h>

#include <regdesc/verification/point_normalisation.h>
#include <regdesc/verification/small_svd.h>

namespace regdesc {

namespace {

constexpr int rows_per_correspondence = 6;
constexpr int unknowns = 9;

}  // namespace

bool homographyFromAffine(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                          std::vector<GeometryModel>& models) {
  if (chosen.size() < 2) return false;
  PointNormalisation first, second;
  if (!normalisationOf(all, chosen, {}, first, second)) return false;
  std::vector<double> a;
  a.reserve(chosen.size() * rows_per_correspondence * unknowns);
  for (std::size_t index : chosen) {
    const Correspondence c = normalised(all[index], first, second);
    const double x = c.x1, y = c.y1, u = c.x2, v = c.y2;
    const double rows[rows_per_correspondence][unknowns] = {
        {x, y, 1, 0, 0, 0, -u * x, -u * y, -u},
        {0, 0, 0, x, y, 1, -v * x, -v * y, -v},
        {1, 0, 0, 0, 0, 0, -u - c.a11 * x, -c.a11 * y, -c.a11},
        {0, 1, 0, 0, 0, 0, -c.a12 * x, -u - c.a12 * y, -c.a12},
        {0, 0, 0, 1, 0, 0, -v - c.a21 * x, -c.a21 * y, -c.a21},
        {0, 0, 0, 0, 1, 0, -c.a22 * x, -v - c.a22 * y, -c.a22}};
    for (const auto& row : rows) a.insert(a.end(), row, row + unknowns);
  }
  double h[unknowns];
  if (!leastSquaresNullVector(a, static_cast<int>(chosen.size()) * rows_per_correspondence, unknowns, h))
    return false;
  GeometryModel normalisedModel;
  for (int k = 0; k < unknowns; ++k) normalisedModel.m[k / 3][k % 3] = h[k];
  GeometryModel model = denormaliseTransfer(normalisedModel, first, second);
  if (!normaliseModel(VerifyModel::homography, model)) return false;
  models.push_back(model);
  return true;
}

}  // namespace regdesc
