// Eigen-decomposition of a symmetric Matrix by cyclic Jacobi rotations, followed by a
// sort of the eigenvalues in decreasing order. The PCA estimation uses it on the
// scatter matrix of the descriptors.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <regdesc/support/matrix.h>
#include <regdesc/support/work_matrix.h>

namespace regdesc {

namespace {

constexpr int jacobi_max_sweeps = 50;
constexpr int jacobi_threshold_sweeps = 3;     // sweeps that skip small off-diagonal elements
constexpr int jacobi_first_pruning_sweep = 5;  // from here, negligible elements are zeroed
constexpr double jacobi_threshold_factor = 0.2;
constexpr double jacobi_negligible_factor = 100.0;

// One plane rotation of the pair (x, y): x - s (y + x tau), y + s (x - y tau).
void rotate(double& x, double& y, double s, double tau) {
  // Both old values are needed for both results. With tau = s / (1 + c), 1 - s tau equals c, so
  // the results are c x - s y and c y + s x.
  const double g = x;
  const double h = y;
  x = g - s * (h + g * tau);
  y = h + s * (g - h * tau);
}

}  // namespace

void Matrix::jacobi(Vector& d, Matrix& v) const {
  std::string message;
  if (!tryJacobi(d, v, &message)) error(message.c_str());
}

// Column k of v becomes the eigenvector of d(k). The work is done on copies, so a run that does
// not converge leaves d and v as they were.
bool Matrix::tryJacobi(Vector& d, Matrix& v, std::string* message) const {
  if (nRows != nCols) return matrix_detail::fail(message, "jacobi : matrice non carree");
  const int n = nRows;
  if (n == 0) {
    d.clear();
    v.clear();
    return true;
  }
  WorkMatrix a(n, n);
  for (int p = 1; p <= n; p++)
    for (int q = p; q <= n; q++) a(p, q) = (*this)(p, q);
  WorkMatrix vectors(n, n);
  // Indices run from 1, so entry 0 is unused. b holds the diagonal as it stood at the start of a
  // sweep and z collects the changes made during it.
  std::vector<double> values(n + 1), b(n + 1), z(n + 1, 0.0);
  for (int p = 1; p <= n; p++) {
    vectors(p, p) = 1.0;
    b[p] = values[p] = a(p, p);
  }

  bool converged = false;
  for (int sweep = 1; sweep <= jacobi_max_sweeps; sweep++) {
    double sm = 0.0;
    for (int p = 1; p < n; p++)
      for (int q = p + 1; q <= n; q++) sm += std::fabs(a(p, q));
    // A NaN element keeps this sum from ever comparing equal to zero, so such input uses up the
    // sweeps and fails.
    if (sm == 0.0) {
      converged = true;
      break;
    }
    // For n = 2 and sm = 1 the first sweeps rotate elements above 0.2 / 4 = 0.05.
    const double threshold = sweep <= jacobi_threshold_sweeps
                                 ? jacobi_threshold_factor * sm / (static_cast<double>(n) * n)
                                 : 0.0;
    for (int p = 1; p < n; p++) {
      for (int q = p + 1; q <= n; q++) {
        const double g = jacobi_negligible_factor * std::fabs(a(p, q));
        // True when even 100 times the element is lost in rounding against both diagonal values.
        if (sweep >= jacobi_first_pruning_sweep &&
            std::fabs(values[p]) + g == std::fabs(values[p]) &&
            std::fabs(values[q]) + g == std::fabs(values[q])) {
          a(p, q) = 0.0;
        } else if (std::fabs(a(p, q)) > threshold) {
          double h = values[q] - values[p];
          double t;
          // For a large gap h, t is close to a(p, q) / h, and this form avoids squaring a huge
          // theta.
          if (std::fabs(h) + g == std::fabs(h)) {
            t = a(p, q) / h;
          } else {
            const double theta = 0.5 * h / a(p, q);
            // The smaller root of t^2 + 2 theta t - 1 = 0, so the angle is at most 45 degrees. For
            // [2 1; 1 2], theta = 0 and t = 1, which turns the diagonal into 1 and 3.
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) t = -t;
          }
          const double c = 1.0 / std::sqrt(1 + t * t);
          const double s = t * c;
          const double tau = s / (1.0 + c);
          h = t * a(p, q);
          z[p] -= h;
          z[q] += h;
          values[p] -= h;
          values[q] += h;
          a(p, q) = 0.0;
          // The three ranges of j, before p, between p and q, and after q, choose indices so that
          // just the upper triangle is touched.
          for (int j = 1; j < p; j++) rotate(a(j, p), a(j, q), s, tau);
          for (int j = p + 1; j < q; j++) rotate(a(p, j), a(j, q), s, tau);
          for (int j = q + 1; j <= n; j++) rotate(a(p, j), a(q, j), s, tau);
          for (int j = 1; j <= n; j++) rotate(vectors(j, p), vectors(j, q), s, tau);
        }
      }
    }
    for (int p = 1; p <= n; p++) {
      // Adding the sweep's total change to the saved diagonal limits the rounding error that the
      // step-by-step updates of values build up.
      b[p] += z[p];
      values[p] = b[p];
      z[p] = 0.0;
    }
  }
  if (!converged) return matrix_detail::fail(message, "Too many iterations in routine JACOBI");

  // Selection sort by decreasing eigenvalue; among equal values the later one is taken.
  for (int i = 1; i < n; i++) {
    int k = i;
    double largest = values[i];
    for (int j = i + 1; j <= n; j++)
      if (values[j] >= largest) largest = values[k = j];
    if (k != i) {
      values[k] = values[i];
      values[i] = largest;
      // The columns move with their eigenvalues to keep the pairs together.
      for (int j = 1; j <= n; j++) std::swap(vectors(j, i), vectors(j, k));
    }
  }

  Vector eigenvalues(n);
  for (int i = 1; i <= n; i++) eigenvalues(i) = values[i];
  Matrix eigenvectors(n, n);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) eigenvectors(i, j) = vectors(i, j);
  // v is assigned first, so if that fails d still has its old contents.
  if (!v.tryAssign(eigenvectors, message)) return false;
  swap(d, eigenvalues);
  return true;
}

}  // namespace regdesc
