// Homography from affine correspondences: with w = h20 x + h21 y + h22 and (x', y') the
// mapped point, the Jacobian of H at (x, y) is
//   (1 / w) [h00 - x' h20, h01 - x' h21; h10 - y' h20, h11 - y' h21],
// so a_ij w = h_ij - x'_i h2j is linear in H once x' is the measured point. In
// coordinates normalised to the points' centroid h22 is far from zero (it is zero only when
// the centroid maps to infinity), so h22 = 1 and the eight others are the least-squares
// solution of the twelve or more equations: a small linear solve instead of a singular
// value decomposition, in every sample.
#include <regdesc/verification/model_solvers.h>

#include <cmath>

#include <regdesc/verification/point_normalisation.h>

namespace regdesc {

namespace {

constexpr int rows_per_correspondence = 6;
constexpr int unknowns = 9;
constexpr int free_unknowns = unknowns - 1;  // h22 = 1
// Below this share of the largest pivot, the normal equations count as singular.
constexpr double singular_pivot = 1e-12;

// Solves the symmetric positive semi-definite system n x = b by Gaussian elimination with
// partial pivoting. False when a pivot vanishes relative to the largest diagonal element.
bool solveNormal(double n[free_unknowns][free_unknowns], double b[free_unknowns], double x[free_unknowns]) {
  double largest = 0;
  for (int k = 0; k < free_unknowns; ++k) largest = std::fmax(largest, std::fabs(n[k][k]));
  if (!(largest > 0)) return false;
  for (int col = 0; col < free_unknowns; ++col) {
    int pivot = col;
    for (int r = col + 1; r < free_unknowns; ++r)
      if (std::fabs(n[r][col]) > std::fabs(n[pivot][col])) pivot = r;
    if (!(std::fabs(n[pivot][col]) > singular_pivot * largest)) return false;
    if (pivot != col) {
      for (int c = 0; c < free_unknowns; ++c) std::swap(n[col][c], n[pivot][c]);
      std::swap(b[col], b[pivot]);
    }
    for (int r = col + 1; r < free_unknowns; ++r) {
      const double factor = n[r][col] / n[col][col];
      for (int c = col; c < free_unknowns; ++c) n[r][c] -= factor * n[col][c];
      b[r] -= factor * b[col];
    }
  }
  for (int r = free_unknowns - 1; r >= 0; --r) {
    double sum = b[r];
    for (int c = r + 1; c < free_unknowns; ++c) sum -= n[r][c] * x[c];
    x[r] = sum / n[r][r];
  }
  for (int r = 0; r < free_unknowns; ++r)
    if (!std::isfinite(x[r])) return false;
  return true;
}

}  // namespace

bool homographyFromAffine(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                          std::vector<GeometryModel>& models) {
  if (chosen.size() < 2) return false;
  PointNormalisation first, second;
  if (!normalisationOf(all, chosen, {}, first, second)) return false;
  // Normal equations of the rows with h22 moved to the right-hand side.
  double normal[free_unknowns][free_unknowns] = {}, right[free_unknowns] = {};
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
    for (const auto& row : rows) {
      for (int i = 0; i < free_unknowns; ++i) {
        right[i] -= row[i] * row[free_unknowns];
        for (int j = i; j < free_unknowns; ++j) normal[i][j] += row[i] * row[j];
      }
    }
  }
  for (int i = 0; i < free_unknowns; ++i)
    for (int j = 0; j < i; ++j) normal[i][j] = normal[j][i];
  double h[unknowns];
  h[free_unknowns] = 1;
  if (!solveNormal(normal, right, h)) return false;
  GeometryModel normalisedModel;
  for (int k = 0; k < unknowns; ++k) normalisedModel.m[k / 3][k % 3] = h[k];
  GeometryModel model = denormaliseTransfer(normalisedModel, first, second);
  if (!normaliseModel(VerifyModel::homography, model)) return false;
  models.push_back(model);
  return true;
}

}  // namespace regdesc
