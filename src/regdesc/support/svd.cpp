// Singular value decomposition of a Matrix by the Golub-Reinsch method (Householder
// bidiagonalisation, then implicit-shift QR), with the singular values sorted in
// decreasing order; and the rank and largest singular value derived from it.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <regdesc/support/matrix.h>
#include <regdesc/support/work_matrix.h>

namespace regdesc {

namespace {

constexpr int svd_max_iterations = 30;
const char* const no_convergence = "No convergence in 30 SVDCMP iterations";
constexpr double rank_threshold = 1e-7;  // smallest singular value that counts for rank
// Elements up to this magnitude (2^480) and down to its inverse are decomposed as they
// are: their squares stay far from overflow and underflow.
constexpr double svd_safe_magnitude = 0x1p480;

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double pythag(double a, double b) {
  const double absa = std::fabs(a);
  const double absb = std::fabs(b);
  if (absa > absb) {
    const double ratio = absb / absa;
    return absa * std::sqrt(1.0 + ratio * ratio);
  }
  if (absb == 0.0) return 0.0;
  const double ratio = absa / absb;
  return absb * std::sqrt(1.0 + ratio * ratio);
}

// |a| with the sign of b.
double withSign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Decomposes the m x n matrix a (m >= n) in place: a becomes U, w the singular values
// (unsorted), v the n x n matrix V. False when a singular value does not converge in
// svd_max_iterations QR steps.
bool golubReinsch(WorkMatrix& a, int m, int n, std::vector<double>& w, WorkMatrix& v) {
  std::vector<double> rv1(n + 1, 0.0);
  double g = 0.0;
  double scale = 0.0;
  double anorm = 0.0;  // running norm against which negligible values are judged
  int l = 1;

  // Householder reduction to bidiagonal form.
  for (int i = 1; i <= n; i++) {
    l = i + 1;
    rv1[i] = scale * g;
    g = 0.0;
    double s = 0.0;
    scale = 0.0;
    if (i <= m) {
      for (int k = i; k <= m; k++) scale += std::fabs(a(k, i));
      if (scale != 0.0) {
        for (int k = i; k <= m; k++) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        double f = a(i, i);
        g = -withSign(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= n; j++) {
          s = 0.0;
          for (int k = i; k <= m; k++) s += a(k, i) * a(k, j);
          f = s / h;
          for (int k = i; k <= m; k++) a(k, j) += f * a(k, i);
        }
        for (int k = i; k <= m; k++) a(k, i) *= scale;
      }
    }
    w[i] = scale * g;
    g = 0.0;
    s = 0.0;
    scale = 0.0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; k++) scale += std::fabs(a(i, k));
      if (scale != 0.0) {
        for (int k = l; k <= n; k++) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        const double f = a(i, l);
        g = -withSign(std::sqrt(s), f);
        const double h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= n; k++) rv1[k] = a(i, k) / h;
        for (int j = l; j <= m; j++) {
          s = 0.0;
          for (int k = l; k <= n; k++) s += a(j, k) * a(i, k);
          for (int k = l; k <= n; k++) a(j, k) += s * rv1[k];
        }
        for (int k = l; k <= n; k++) a(i, k) *= scale;
      }
    }
    const double sum = std::fabs(w[i]) + std::fabs(rv1[i]);
    if (sum > anorm) anorm = sum;
  }

  // Accumulation of the right-hand transformations.
  for (int i = n; i >= 1; i--) {
    if (i < n) {
      if (g != 0.0) {
        // Double division to avoid possible underflow.
        for (int j = l; j <= n; j++) v(j, i) = (a(i, j) / a(i, l)) / g;
        for (int j = l; j <= n; j++) {
          double s = 0.0;
          for (int k = l; k <= n; k++) s += a(i, k) * v(k, j);
          for (int k = l; k <= n; k++) v(k, j) += s * v(k, i);
        }
      }
      for (int j = l; j <= n; j++) v(i, j) = v(j, i) = 0.0;
    }
    v(i, i) = 1.0;
    g = rv1[i];
    l = i;
  }

  // Accumulation of the left-hand transformations.
  for (int i = (m < n ? m : n); i >= 1; i--) {
    l = i + 1;
    g = w[i];
    for (int j = l; j <= n; j++) a(i, j) = 0.0;
    if (g != 0.0) {
      g = 1.0 / g;
      for (int j = l; j <= n; j++) {
        double s = 0.0;
        for (int k = l; k <= m; k++) s += a(k, i) * a(k, j);
        const double f = (s / a(i, i)) * g;
        for (int k = i; k <= m; k++) a(k, j) += f * a(k, i);
      }
      for (int j = i; j <= m; j++) a(j, i) *= g;
    } else {
      for (int j = i; j <= m; j++) a(j, i) = 0.0;
    }
    ++a(i, i);
  }

  // Diagonalisation of the bidiagonal form, from the last singular value to the first.
  for (int k = n; k >= 1; k--) {
    for (int its = 1; its <= svd_max_iterations; its++) {
      bool split = true;  // false when rv1[l] is negligible, so w[l - 1] needs no cancelling
      int nm = 0;
      // rv1[1] is always 0, so l = 1 ends the search; testing l == 1 explicitly keeps
      // the search inside the arrays when the values are not numbers.
      for (l = k; l >= 1; l--) {
        nm = l - 1;
        if (l == 1 || std::fabs(rv1[l]) + anorm == anorm) {
          split = false;
          break;
        }
        if (std::fabs(w[nm]) + anorm == anorm) break;
      }
      if (split) {
        // Cancellation of rv1[l].
        double c = 0.0;
        double s = 1.0;
        for (int i = l; i <= k; i++) {
          const double f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (std::fabs(f) + anorm == anorm) break;
          g = w[i];
          double h = pythag(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          for (int j = 1; j <= m; j++) {
            const double y = a(j, nm);
            const double z = a(j, i);
            a(j, nm) = y * c + z * s;
            a(j, i) = z * c - y * s;
          }
        }
      }
      double z = w[k];
      if (l == k) {
        // Convergence: the singular value is made non-negative.
        if (z < 0.0) {
          w[k] = -z;
          for (int j = 1; j <= n; j++) v(j, k) = -v(j, k);
        }
        break;
      }
      if (its == svd_max_iterations) return false;
      // Shift from the bottom 2 x 2 minor.
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = rv1[nm];
      double h = rv1[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = pythag(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + withSign(g, f))) - h)) / x;
      // Next QR transformation.
      double c = 1.0;
      double s = 1.0;
      for (int j = l; j <= nm; j++) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = pythag(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 1; jj <= n; jj++) {
          x = v(jj, j);
          z = v(jj, i);
          v(jj, j) = x * c + z * s;
          v(jj, i) = z * c - x * s;
        }
        z = pythag(f, h);
        w[j] = z;
        // The rotation can be arbitrary when z = 0.
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 1; jj <= m; jj++) {
          y = a(jj, j);
          z = a(jj, i);
          a(jj, j) = y * c + z * s;
          a(jj, i) = z * c - y * s;
        }
      }
      rv1[l] = 0.0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  return true;
}

void swapColumns(WorkMatrix& a, int rows, int j, int k) {
  for (int i = 1; i <= rows; i++) std::swap(a(i, j), a(i, k));
}

}  // namespace

void Matrix::svd(Matrix& U, Matrix& W, Matrix& V) const {
  std::string message;
  if (trySvd(U, W, V, &message)) return;
  if (message == no_convergence) std::cout << *this << std::endl;
  error(message.c_str());
}

bool Matrix::trySvd(Matrix& U, Matrix& W, Matrix& V, std::string* message) const {
  if (!isAllocated()) {
    U.clear();
    W.clear();
    V.clear();
    return true;
  }
  // Work on the transpose when there are fewer rows than columns.
  const bool transposed = nRows < nCols;
  const int m = transposed ? nCols : nRows;
  const int n = transposed ? nRows : nCols;
  WorkMatrix a(m, n);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) {
      if (transposed)
        a(j, i) = (*this)(i, j);
      else
        a(i, j) = (*this)(i, j);
    }
  // The method squares its values: elements far from 1 are brought near 1 by a power of
  // two first, and the singular values scaled back afterwards. Such a scaling is exact,
  // so it changes nothing but the range in which the squares overflow or underflow.
  double largest = 0.0;
  for (int i = 1; i <= m; i++)
    for (int j = 1; j <= n; j++) largest = std::max(largest, std::fabs(a(i, j)));
  int exponent = 0;
  if (std::isfinite(largest) && largest > 0.0 &&
      (largest > svd_safe_magnitude || largest < 1.0 / svd_safe_magnitude)) {
    std::frexp(largest, &exponent);
    for (int i = 1; i <= m; i++)
      for (int j = 1; j <= n; j++) a(i, j) = std::ldexp(a(i, j), -exponent);
  }
  std::vector<double> w(n + 1, 0.0);
  WorkMatrix v(n, n);
  if (!golubReinsch(a, m, n, w, v)) return matrix_detail::fail(message, no_convergence);

  // Insertion sort by decreasing singular value; equal values keep their order.
  for (int k = 2; k <= n; k++) {
    for (int j = k; j > 1 && w[j] > w[j - 1]; j--) {
      std::swap(w[j], w[j - 1]);
      swapColumns(a, m, j, j - 1);
      swapColumns(v, n, j, j - 1);
    }
  }

  // a holds the left vectors of the working matrix, v its right vectors; for the
  // transpose they exchange roles.
  // The outputs are built aside and assigned only when all three can take them.
  Matrix left(m, n);
  for (int i = 1; i <= m; i++)
    for (int j = 1; j <= n; j++) left(i, j) = a(i, j);
  Matrix right(n, n);
  for (int i = 1; i <= n; i++)
    for (int j = 1; j <= n; j++) right(i, j) = v(i, j);
  Matrix values(n, n, 0.0);
  for (int i = 1; i <= n; i++) values(i, i) = std::ldexp(w[i], exponent);
  Matrix& leftOut = transposed ? V : U;
  Matrix& rightOut = transposed ? U : V;
  std::string refusal;
  const bool fit = leftOut.tryCreate(m, n, &refusal) && rightOut.tryCreate(n, n, &refusal) &&
                   W.tryCreate(n, n, &refusal);
  if (!fit) return matrix_detail::fail(message, refusal.c_str());
  leftOut = left;
  rightOut = right;
  W = values;
  return true;
}

int Matrix::rank() const {
  int count = 0;
  std::string message;
  if (!tryRank(count, &message)) error(message.c_str());
  return count;
}

bool Matrix::tryRank(int& result, std::string* message) const {
  Matrix U;
  Matrix W;
  Matrix V;
  if (!trySvd(U, W, V, message)) return false;
  int count = 0;
  for (int i = 1; i <= W.rows(); i++)
    if (W(i, i) >= rank_threshold) count++;
  result = count;
  return true;
}

double Matrix::maxSingVal() const {
  double largest = 0.0;
  std::string message;
  if (!tryMaxSingVal(largest, &message)) error(message.c_str());
  return largest;
}

bool Matrix::tryMaxSingVal(double& result, std::string* message) const {
  if (!isAllocated()) {
    result = 0.0;
    return true;
  }
  Matrix U;
  Matrix W;
  Matrix V;
  if (!trySvd(U, W, V, message)) return false;
  result = W(1, 1);
  return true;
}

}  // namespace regdesc
