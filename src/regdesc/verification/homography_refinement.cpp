// Levenberg-Marquardt on the weighted transfer distances of a homography.
#include <regdesc/verification/homography_refinement.h>

#include <cmath>

namespace regdesc {

namespace {

constexpr int parameters = 8;
constexpr int max_rounds = 5;
constexpr double initial_damping = 1e-3;
constexpr double damping_growth = 10;
// Damped steps tried per round before the refinement counts as converged: near the
// minimum every step fails to lower the cost, and each try costs a pass over the points.
constexpr int max_attempts = 3;
// Stop once a step lowers the cost by less than this share.
constexpr double relative_progress = 1e-10;

// Weighted sum of squared transfer distances; infinity when a point falls behind.
double cost(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
            const std::vector<double>& weights, const double h[parameters]) {
  double sum = 0;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const Correspondence& c = all[chosen[k]];
    const double w = h[6] * c.x1 + h[7] * c.y1 + 1;
    if (!(w > 0)) return INFINITY;
    const double ex = (h[0] * c.x1 + h[1] * c.y1 + h[2]) / w - c.x2;
    const double ey = (h[3] * c.x1 + h[4] * c.y1 + h[5]) / w - c.y2;
    sum += weights[k] * (ex * ex + ey * ey);
  }
  return sum;
}

// Solves the n x n system a x = b (a row-major, destroyed) by Gaussian elimination with
// partial pivoting. False when a pivot vanishes.
bool solve(double a[parameters][parameters], double b[parameters], double x[parameters]) {
  for (int col = 0; col < parameters; ++col) {
    int pivot = col;
    for (int r = col + 1; r < parameters; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (!(std::fabs(a[pivot][col]) > 0)) return false;
    if (pivot != col) {
      for (int c = 0; c < parameters; ++c) std::swap(a[col][c], a[pivot][c]);
      std::swap(b[col], b[pivot]);
    }
    for (int r = col + 1; r < parameters; ++r) {
      const double factor = a[r][col] / a[col][col];
      for (int c = col; c < parameters; ++c) a[r][c] -= factor * a[col][c];
      b[r] -= factor * b[col];
    }
  }
  for (int r = parameters - 1; r >= 0; --r) {
    double sum = b[r];
    for (int c = r + 1; c < parameters; ++c) sum -= a[r][c] * x[c];
    x[r] = sum / a[r][r];
  }
  for (int r = 0; r < parameters; ++r)
    if (!std::isfinite(x[r])) return false;
  return true;
}

}  // namespace

bool refineHomography(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                      const std::vector<double>& weights, GeometryModel& model) {
  if (chosen.size() < 4 || weights.size() != chosen.size() || !(std::fabs(model.m[2][2]) > 0)) return false;
  double h[parameters];
  for (int k = 0; k < parameters; ++k) h[k] = model.m[k / 3][k % 3] / model.m[2][2];
  double current = cost(all, chosen, weights, h);
  if (!std::isfinite(current)) return false;
  const double start = current;
  double damping = initial_damping;
  for (int round = 0; round < max_rounds; ++round) {
    // Normal equations J^T W J and J^T W e of the transfer residuals.
    double normal[parameters][parameters] = {}, gradient[parameters] = {};
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      const Correspondence& c = all[chosen[k]];
      const double inverse = 1 / (h[6] * c.x1 + h[7] * c.y1 + 1);
      const double u = (h[0] * c.x1 + h[1] * c.y1 + h[2]) * inverse;
      const double v = (h[3] * c.x1 + h[4] * c.y1 + h[5]) * inverse;
      const double px = c.x1 * inverse, py = c.y1 * inverse;
      // d(u, v) / dh: u depends on h0..h2 and h6, h7; v on h3..h5 and h6, h7.
      const double ju[5] = {px, py, inverse, -u * px, -u * py};  // h0 h1 h2 h6 h7
      const double jv[5] = {px, py, inverse, -v * px, -v * py};  // h3 h4 h5 h6 h7
      static constexpr int ui[5] = {0, 1, 2, 6, 7}, vi[5] = {3, 4, 5, 6, 7};
      const double ex = u - c.x2, ey = v - c.y2, weight = weights[k];
      for (int r = 0; r < 5; ++r) {
        gradient[ui[r]] += weight * ju[r] * ex;
        gradient[vi[r]] += weight * jv[r] * ey;
        for (int col = r; col < 5; ++col) {
          normal[ui[r]][ui[col]] += weight * ju[r] * ju[col];
          normal[vi[r]][vi[col]] += weight * jv[r] * jv[col];
        }
        // The cross terms u-v meet only in h6 and h7, already summed above.
      }
    }
    for (int r = 0; r < parameters; ++r)
      for (int col = 0; col < r; ++col) normal[r][col] = normal[col][r];
    bool improved = false;
    for (int attempt = 0; attempt < max_attempts; ++attempt) {
      double a[parameters][parameters], b[parameters], step[parameters];
      for (int r = 0; r < parameters; ++r) {
        for (int col = 0; col < parameters; ++col) a[r][col] = normal[r][col];
        a[r][r] += damping * normal[r][r];
        b[r] = -gradient[r];
      }
      if (solve(a, b, step)) {
        double trial[parameters];
        for (int k = 0; k < parameters; ++k) trial[k] = h[k] + step[k];
        const double next = cost(all, chosen, weights, trial);
        if (next < current) {
          const bool small = current - next <= relative_progress * current;
          for (int k = 0; k < parameters; ++k) h[k] = trial[k];
          current = next;
          damping /= damping_growth;
          improved = !small;
          break;
        }
      }
      damping *= damping_growth;
    }
    if (!improved) break;
  }
  if (!(current < start)) return false;
  for (int k = 0; k < parameters; ++k) model.m[k / 3][k % 3] = h[k];
  model.m[2][2] = 1;
  return true;
}

}  // namespace regdesc
