// One-sided Jacobi: columns of the working matrix are rotated pairwise until they are
// orthogonal; the accumulated rotations are the right singular vectors.
#include <regdesc/verification/small_svd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace regdesc {

namespace {

constexpr int max_columns = 9;
constexpr int max_sweeps = 60;
constexpr double orthogonality_tolerance = 1e-15;

}  // namespace

bool rightSingularVectors(const std::vector<double>& a, int rows, int columns, std::vector<double>& v,
                          std::vector<double>& singular) {
  if (columns < 1 || columns > max_columns || rows < 0 ||
      a.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
    return false;
  for (double value : a)
    if (!std::isfinite(value)) return false;
  // Work on the columns of a (padded with zero rows up to a square matrix).
  const int height = std::max(rows, columns);
  std::vector<double> u(static_cast<std::size_t>(height) * columns, 0.0);
  std::copy(a.begin(), a.end(), u.begin());
  std::array<double, max_columns * max_columns> w{};
  for (int j = 0; j < columns; ++j) w[j * columns + j] = 1;
  for (int sweep = 0; sweep < max_sweeps; ++sweep) {
    bool rotated = false;
    for (int p = 0; p < columns - 1; ++p) {
      for (int q = p + 1; q < columns; ++q) {
        double alpha = 0, beta = 0, gamma = 0;
        for (int i = 0; i < height; ++i) {
          const double up = u[i * columns + p], uq = u[i * columns + q];
          alpha += up * up;
          beta += uq * uq;
          gamma += up * uq;
        }
        if (gamma == 0 || std::fabs(gamma) <= orthogonality_tolerance * std::sqrt(alpha * beta)) continue;
        rotated = true;
        // The rotation that makes columns p and q orthogonal.
        const double zeta = (beta - alpha) / (2 * gamma);
        const double t = (zeta >= 0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
        const double c = 1 / std::sqrt(1 + t * t);
        const double s = c * t;
        for (int i = 0; i < height; ++i) {
          const double up = u[i * columns + p], uq = u[i * columns + q];
          u[i * columns + p] = c * up - s * uq;
          u[i * columns + q] = s * up + c * uq;
        }
        for (int i = 0; i < columns; ++i) {
          const double wp = w[i * columns + p], wq = w[i * columns + q];
          w[i * columns + p] = c * wp - s * wq;
          w[i * columns + q] = s * wp + c * wq;
        }
      }
    }
    if (!rotated) break;
  }
  std::array<double, max_columns> norms{};
  for (int j = 0; j < columns; ++j) {
    double sum = 0;
    for (int i = 0; i < height; ++i) sum += u[i * columns + j] * u[i * columns + j];
    norms[j] = std::sqrt(sum);
  }
  std::array<int, max_columns> order{};
  std::iota(order.begin(), order.begin() + columns, 0);
  // Decreasing singular value; equal ones keep their column order.
  std::stable_sort(order.begin(), order.begin() + columns, [&](int x, int y) { return norms[x] > norms[y]; });
  v.assign(static_cast<std::size_t>(columns) * columns, 0.0);
  singular.assign(columns, 0.0);
  for (int k = 0; k < columns; ++k) {
    singular[k] = norms[order[k]];
    for (int j = 0; j < columns; ++j) v[k * columns + j] = w[j * columns + order[k]];
  }
  return true;
}

void enforceRankTwo(double m[9]) {
  // m = U S V^T; with V from m and U = m V S^-1 for the two kept values, the rank-2
  // matrix is sum over k < 2 of (m v_k) v_k^T.
  std::vector<double> a(m, m + 9), v, singular;
  if (!rightSingularVectors(a, 3, 3, v, singular)) return;
  double result[9] = {};
  for (int k = 0; k < 2; ++k) {
    double mv[3];
    for (int r = 0; r < 3; ++r) mv[r] = m[r * 3] * v[k * 3] + m[r * 3 + 1] * v[k * 3 + 1] + m[r * 3 + 2] * v[k * 3 + 2];
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) result[r * 3 + c] += mv[r] * v[k * 3 + c];
  }
  std::copy(result, result + 9, m);
}

}  // namespace regdesc

namespace regdesc {

namespace {

// Systems with more rows than this many per column are solved through their normal matrix.
constexpr int tall_system_rows_per_column = 4;

}  // namespace

bool leastSquaresNullVector(const std::vector<double>& a, int rows, int columns, double* x) {
  std::vector<double> v, singular;
  if (rows > tall_system_rows_per_column * columns) {
    // A tall system: the eigenvectors of the columns x columns matrix a^T a, summed in
    // row order, are its right singular vectors; the rotations then work on a small matrix.
    if (columns < 1 || columns > 9 || a.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
      return false;
    std::vector<double> normal(static_cast<std::size_t>(columns) * columns, 0.0);
    for (int r = 0; r < rows; ++r) {
      const double* row = &a[static_cast<std::size_t>(r) * columns];
      for (int i = 0; i < columns; ++i)
        for (int j = i; j < columns; ++j) normal[i * columns + j] += row[i] * row[j];
    }
    for (int i = 0; i < columns; ++i)
      for (int j = 0; j < i; ++j) normal[i * columns + j] = normal[j * columns + i];
    if (!rightSingularVectors(normal, columns, columns, v, singular)) return false;
    std::copy(v.end() - columns, v.end(), x);
    return true;
  }
  if (!rightSingularVectors(a, rows, columns, v, singular)) return false;
  std::copy(v.end() - columns, v.end(), x);
  return true;
}

}  // namespace regdesc

namespace regdesc {

void NullSpaceSystem::addRow(const double row[columns]) {
  if (count_ < kept_rows) rows_.insert(rows_.end(), row, row + columns);
  for (int i = 0; i < columns; ++i)
    for (int j = i; j < columns; ++j) normal_[i * columns + j] += row[i] * row[j];
  ++count_;
}

bool NullSpaceSystem::solve(double x[columns]) const {
  if (count_ <= kept_rows) return leastSquaresNullVector(rows_, count_, columns, x);
  std::vector<double> normal(normal_, normal_ + columns * columns), v, singular;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < i; ++j) normal[i * columns + j] = normal[j * columns + i];
  if (!rightSingularVectors(normal, columns, columns, v, singular)) return false;
  std::copy(v.end() - columns, v.end(), x);
  return true;
}

}  // namespace regdesc
