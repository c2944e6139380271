// Row, column and block operations of Matrix: exchanges, row and column combinations,
// copies in and out of blocks, insertion and deletion of rows and columns.
#include <utility>

#include <regdesc/support/matrix.h>

namespace regdesc {

Matrix& Matrix::swapRows(int i, int k) {
  for (int j = 1; j <= nCols; j++) std::swap((*this)(i, j), (*this)(k, j));
  return *this;
}

Matrix& Matrix::swapCols(int j, int l) {
  for (int i = 1; i <= nRows; i++) std::swap((*this)(i, j), (*this)(i, l));
  return *this;
}

Matrix& Matrix::swapElts(int i, int j, int k, int l) {
  std::swap((*this)(i, j), (*this)(k, l));
  return *this;
}

// Row i itself stays unchanged when i and k differ. With rows (1, 3) and (2, 4), addRows(1, 2, 2)
// turns row 2 into (4, 10).
Matrix& Matrix::addRows(int i, int k, double f) {
  for (int j = 1; j <= nCols; j++) (*this)(k, j) += f * (*this)(i, j);
  return *this;
}

Matrix& Matrix::addCols(int j, int l, double f) {
  for (int i = 1; i <= nRows; i++) (*this)(i, l) += f * (*this)(i, j);
  return *this;
}

Matrix& Matrix::setRow(const Vector& v, int i) {
  for (int j = 1; j <= nCols; j++) (*this)(i, j) = v(j, 1);
  return *this;
}

Matrix& Matrix::setCol(const Matrix& v, int j) { return setBlock(v, 1, j); }

// The first element of m lands at (r, c) and this matrix keeps its size, so r + m.nRows - 1 must
// not exceed nRows, and likewise for the columns.
Matrix& Matrix::setBlock(const Matrix& m, int r, int c) {
  for (int i = 1; i <= m.nRows; i++)
    for (int j = 1; j <= m.nCols; j++) (*this)(r + i - 1, c + j - 1) = m(i, j);
  return *this;
}

Vector Matrix::getRow(int i) const {
  Vector row(nCols);
  for (int j = 1; j <= nCols; j++) row(j) = (*this)(i, j);
  return row;
}

Vector Matrix::getCol(int j) const {
  Vector column(nRows);
  for (int i = 1; i <= nRows; i++) column(i) = (*this)(i, j);
  return column;
}

// Both corners belong to the block, hence the + 1: corners (2, 2) and (3, 3) give a 2 by 2 result.
Matrix Matrix::getBlock(int r1, int c1, int r2, int c2) const {
  Matrix block(r2 - r1 + 1, c2 - c1 + 1);
  for (int i = 1; i <= block.nRows; i++)
    for (int j = 1; j <= block.nCols; j++) block(i, j) = (*this)(r1 + i - 1, c1 + j - 1);
  return block;
}

// Leaves out row i and column j by reading later indices one further on. On a 3 by 3 matrix,
// extract(2, 1) reads rows 1 and 3 and columns 2 and 3.
Matrix Matrix::extract(int i, int j) const {
  Matrix result(nRows - 1, nCols - 1);
  for (int r = 1; r <= result.nRows; r++)
    for (int c = 1; c <= result.nCols; c++)
      result(r, c) = (*this)(r < i ? r : r + 1, c < j ? c : c + 1);
  return result;
}

Matrix Matrix::extend(int dr, int dc, double value) const {
  Matrix result(nRows + dr, nCols + dc, value);
  // The double bounds let dr or dc be negative: the copy then stops at the smaller size, which
  // crops the matrix.
  for (int i = 1; i <= nRows && i <= result.nRows; i++)
    for (int j = 1; j <= nCols && j <= result.nCols; j++) result(i, j) = (*this)(i, j);
  return result;
}

Matrix Matrix::concat(const Matrix& m) const {
  Matrix result(nRows, nCols + m.nCols);
  result.setBlock(*this, 1, 1);
  result.setBlock(m, 1, nCols + 1);
  return result;
}

Matrix Matrix::stack(const Matrix& m) const {
  Matrix result(nRows + m.nRows, nCols);
  result.setBlock(*this, 1, 1);
  result.setBlock(m, nRows + 1, 1);
  return result;
}

// Rows from p on move down by n, and the gap keeps the fill value given to result. With p = nRows
// + 1 the new rows are appended.
Matrix& Matrix::insertRows(int p, int n, double value) {
  Matrix result(nRows + n, nCols, value);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) result(i < p ? i : i + n, j) = (*this)(i, j);
  *this = result;
  return *this;
}

Matrix& Matrix::insertRow(int p, double value) { return insertRows(p, 1, value); }

Matrix& Matrix::insertCols(int p, int n, double value) {
  Matrix result(nRows, nCols + n, value);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= nCols; j++) result(i, j < p ? j : j + n) = (*this)(i, j);
  *this = result;
  return *this;
}

Matrix& Matrix::insertCol(int p, double value) { return insertCols(p, 1, value); }

// Rows p to p + n - 1 must exist. With 6 rows, delRows(1, 2) fills rows 1 to 4 of the result from
// rows 3 to 6.
Matrix& Matrix::delRows(int p, int n) {
  Matrix result(nRows - n, nCols);
  for (int i = 1; i <= result.nRows; i++)
    for (int j = 1; j <= nCols; j++) result(i, j) = (*this)(i < p ? i : i + n, j);
  *this = result;
  return *this;
}

Matrix& Matrix::delRow(int p) { return delRows(p, 1); }

Matrix& Matrix::delCols(int p, int n) {
  Matrix result(nRows, nCols - n);
  for (int i = 1; i <= nRows; i++)
    for (int j = 1; j <= result.nCols; j++) result(i, j) = (*this)(i, j < p ? j : j + n);
  *this = result;
  return *this;
}

Matrix& Matrix::delCol(int p) { return delCols(p, 1); }

}  // namespace regdesc
