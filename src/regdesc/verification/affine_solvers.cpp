// Affine maps: directly from one affine correspondence, or by least squares from points
// (two independent three-unknown systems, one per image coordinate).
#include <regdesc/verification/model_solvers.h>

#include <cmath>

namespace regdesc {

namespace {

// Both solvers append at most one model to the caller's list and return false, leaving the list
// untouched, when they cannot. The point solver sums weighted normal equations over the chosen
// correspondences; weights run parallel to chosen, not to all, and an empty list means equal
// weights. Both image coordinates share one 3 x 3 matrix and differ only in the right-hand side,
// so the elimination runs twice. The solution is shifted back from centred coordinates before
// normaliseModel decides whether it is kept.
constexpr std::size_t min_points = 3;
// Below this share of the largest pivot, the normal equations count as singular.
constexpr double singular_pivot = 1e-12;

// Solves the symmetric 3 x 3 system n x = b by Gaussian elimination with partial pivoting.
bool solveThree(double n[3][3], double b[3], double x[3]) {
  // The largest entry sets the scale of the pivot test, so multiplying all weights by a constant
  // does not change which systems are refused.
  double largest = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) largest = std::fmax(largest, std::fabs(n[r][c]));
  if (!(largest > 0)) return false;
  int order[3] = {0, 1, 2};
  for (int col = 0; col < 3; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 3; ++r)
      if (std::fabs(n[order[r]][col]) > std::fabs(n[order[pivot]][col])) pivot = r;
    // Only the order array is permuted; n and b stay in place, so every later row access must go
    // through order.
    std::swap(order[col], order[pivot]);
    const double p = n[order[col]][col];
    // Collinear points end here: centred points (-1,0), (0,0), (1,0) give the matrix diag(2, 0,
    // 3), whose second pivot is 0. The negated comparison also refuses a NaN pivot.
    if (!(std::fabs(p) > singular_pivot * largest)) return false;
    for (int r = col + 1; r < 3; ++r) {
      const double factor = n[order[r]][col] / p;
      for (int c = col; c < 3; ++c) n[order[r]][c] -= factor * n[order[col]][c];
      b[order[r]] -= factor * b[order[col]];
    }
  }
  for (int col = 2; col >= 0; --col) {
    double sum = b[order[col]];
    for (int c = col + 1; c < 3; ++c) sum -= n[order[col]][c] * x[c];
    x[col] = sum / n[order[col]][col];
  }
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

}  // namespace

bool affineFromCorrespondence(const Correspondence& c, std::vector<GeometryModel>& models) {
  if (!c.hasAffine) return false;
  GeometryModel model;
  // The translation makes centre 1 land exactly on centre 2: with a11 = 2, a12 = 0, x1 = 3 and x2
  // = 10 it is 4, and 2 * 3 + 4 = 10.
  model.m[0][0] = c.a11, model.m[0][1] = c.a12, model.m[0][2] = c.x2 - c.a11 * c.x1 - c.a12 * c.y1;
  model.m[1][0] = c.a21, model.m[1][1] = c.a22, model.m[1][2] = c.y2 - c.a21 * c.x1 - c.a22 * c.y1;
  if (!normaliseModel(VerifyModel::affine, model)) return false;
  models.push_back(model);
  return true;
}

bool affineFromPoints(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                      const std::vector<double>& weights, std::vector<GeometryModel>& models) {
  if (chosen.size() < min_points) return false;
  // Centred on image 1's weighted centroid for conditioning.
  double total = 0, cx = 0, cy = 0;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const double w = weights.empty() ? 1.0 : weights[k];
    total += w, cx += w * all[chosen[k]].x1, cy += w * all[chosen[k]].y1;
  }
  if (!(total > 0)) return false;
  cx /= total, cy /= total;
  double normal[3][3] = {}, bx[3] = {}, by[3] = {};
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const double w = weights.empty() ? 1.0 : weights[k];
    const Correspondence& c = all[chosen[k]];
    const double row[3] = {c.x1 - cx, c.y1 - cy, 1};
    for (int r = 0; r < 3; ++r) {
      for (int col = 0; col < 3; ++col) normal[r][col] += w * row[r] * row[col];
      bx[r] += w * row[r] * c.x2;
      by[r] += w * row[r] * c.y2;
    }
  }
  // solveThree overwrites its matrix, so the copy for the y system must be taken before the x
  // system is solved.
  double copy[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) copy[r][c] = normal[r][c];
  double px[3], py[3];
  if (!solveThree(normal, bx, px) || !solveThree(copy, by, py)) return false;
  GeometryModel model;
  // Expands px[0] (x - cx) + px[1] (y - cy) + px[2] so that the model applies to uncentred
  // positions.
  model.m[0][0] = px[0], model.m[0][1] = px[1], model.m[0][2] = px[2] - px[0] * cx - px[1] * cy;
  model.m[1][0] = py[0], model.m[1][1] = py[1], model.m[1][2] = py[2] - py[0] * cx - py[1] * cy;
  if (!normaliseModel(VerifyModel::affine, model)) return false;
  models.push_back(model);
  return true;
}

}  // namespace regdesc
