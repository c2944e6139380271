// Fraction-free (Bareiss) Gauss-Jordan elimination of a Matrix, and the determinant,
// minors and cofactors computed with it.
#include <cmath>

#include <regdesc/support/matrix.h>

namespace regdesc {

// For a non-singular square matrix whose elimination meets no zero pivot, the result is
// det * I and B becomes det * A^-1 * B (the adjugate for B = I). The elimination stops
// at the first zero pivot. B must have as many rows as this matrix, or be empty.
Matrix Matrix::jordan(Matrix& B, int pivot) const {
  Matrix R(*this);
  const bool withB = B.isAllocated();
  const int steps = nRows < nCols ? nRows : nCols;
  double c = 1.0;
  for (int i = 1; i <= steps; i++) {
    if (pivot != 0) {
      int best = i;
      for (int r = i + 1; r <= nRows; r++)
        if (std::fabs(R(r, i)) > std::fabs(R(best, i))) best = r;
      if (best != i) {
        R.swapRows(i, best);
        if (withB) B.swapRows(i, best);
      }
    }
    if (R(i, i) == 0.0) break;
    for (int j = 1; j <= nRows; j++) {
      if (j == i) continue;
      for (int k = 1; k <= nCols; k++)
        if (k != i) R(j, k) = (R(i, i) * R(j, k) - R(j, i) * R(i, k)) / c;
      if (withB)
        for (int k = 1; k <= B.cols(); k++) B(j, k) = (R(i, i) * B(j, k) - R(j, i) * B(i, k)) / c;
      R(j, i) = 0.0;
    }
    c = R(i, i);
  }
  return R;
}

// The determinant of the empty matrix is 1, the empty product.
double Matrix::determinant() const {
  if (!isAllocated()) return 1.0;
  Matrix none;
  return jordan(none, 0)(1, 1);
}

double Matrix::Minor(int i, int j) const { return extract(i, j).determinant(); }

double Matrix::cofactor(int i, int j) const {
  const double sign = (i + j) % 2 == 0 ? 1.0 : -1.0;
  return (*this)(i, j) * sign * Minor(i, j);
}

}  // namespace regdesc
