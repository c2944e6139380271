/*
 * Checks the construction, arithmetic, predicates and block operations of Matrix against small
 * matrices worked out by hand. Elements are given row by row to make, and expectMatrix compares
 * them exactly, which works because the expected values are mostly small integers and halves that
 * a double holds without rounding. Many operations change the matrix and return it, so within a
 * test a check often starts from the result of the one before, and reordering the lines would
 * change the expected values. Misuse is covered by death tests that match the error text.
 */
#include <regdesc/support/matrix.h>
#include <regdesc/support/matrix_test_util.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace regdesc {
namespace {

// Sizes come first, and a mismatch returns from the helper before any element is read.
void expectMatrix(const Matrix& actual, const Matrix& expected) {
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.cols(), expected.cols());
  for (int i = 1; i <= expected.rows(); i++)
    for (int j = 1; j <= expected.cols(); j++)
      EXPECT_EQ(actual(i, j), expected(i, j)) << "at (" << i << ", " << j << ")";
}

// One zero count is enough to empty the matrix: the 5 isn't kept, and both counts read 0.
TEST(MatrixCreate, ZeroCountGivesEmptyMatrix) {
  Matrix m(3, 3, 1.0);
  m.create(0, 5);
  EXPECT_EQ(m.rows(), 0);
  EXPECT_EQ(m.cols(), 0);
  EXPECT_FALSE(m.isAllocated());
}

// Asking for the current size without a value leaves the elements alone, so callers who need a
// fresh matrix must pass one. After the change to 3 by 1 only the size is checked.
TEST(MatrixCreate, SameSizeKeepsContentsAndValueOverwrites) {
  Matrix m = make(2, 2, 1, 2, 3, 4);
  m.create(2, 2);
  expectMatrix(m, make(2, 2, 1, 2, 3, 4));
  m.create(2, 2, 7.0);
  expectMatrix(m, Matrix(2, 2, 7.0));
  m.create(3, 1);
  EXPECT_TRUE(m.isSize(3, 1));
}

TEST(MatrixCreateDeathTest, NegativeCountAborts) {
  Matrix m;
  // The expected text is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(m.create(-1, 2),
               "ERREUR classe Matrix\nallocation matrice \\(les nombres de lignes et colonnes "
               "doivent etre positifs\\)\nInterruption du programme...");
}

TEST(MatrixCreateDeathTest, SizeBeyondMemoryAborts) {
  Matrix m;
  EXPECT_DEATH(m.create(std::numeric_limits<int>::max(), std::numeric_limits<int>::max()),
               "ERREUR classe Matrix\nplus de place memoire");
}

// Index 0 is a placeholder at both levels: the null row pointer and the leading 0 of each row must
// not show up in the matrix.
TEST(MatrixConstruct, FromOneBasedRowArrays) {
  const double row1[] = {0, 1, 2, 3};
  const double row2[] = {0, 4, 5, 6};
  const double* rows[] = {nullptr, row1, row2};
  const Matrix m(2, 3, rows);
  expectMatrix(m, make(2, 3, 1, 2, 3, 4, 5, 6));
  // A bare array of row pointers carries no counts, so n gets its 2 by 3 size before the
  // assignment.
  Matrix n(2, 3, 0.0);
  n = rows;
  expectMatrix(n, m);
}

TEST(MatrixConstruct, NamedMatrices) {
  Matrix m;
  expectMatrix(m.identity(2), make(2, 2, 1, 0, 0, 1));
  expectMatrix(m.diag(3, 1, 2, 3), make(3, 3, 1, 0, 0, 0, 2, 0, 0, 0, 3));
  Vector v;
  v.setVect(3, 1, 2, 3);
  // Multiplying this matrix by a vector w gives the cross product of v and w: for v = (1, 2, 3)
  // the first row yields 2 * w3 - 3 * w2.
  expectMatrix(m.crossMatrix(v), make(3, 3, 0, -3, 2, 3, 0, -1, -2, 1, 0));
  Vector e;
  expectMatrix(e.basisVector(3, 2), make(3, 1, 0, 1, 0));

  const double a = 0.3;
  const double c = std::cos(a);
  const double s = std::sin(a);
  // The exact comparison holds only if the rotations use the plain cosine and sine of the same
  // angle, without further rounding.
  expectMatrix(Matrix().rotationX(a), make(3, 3, 1, 0, 0, 0, c, -s, 0, s, c));
  expectMatrix(Matrix().rotationY(a), make(3, 3, c, 0, s, 0, 1, 0, -s, 0, c));
  expectMatrix(Matrix().rotationZ(a), make(3, 3, c, -s, 0, s, c, 0, 0, 0, 1));
}

TEST(MatrixConstructDeathTest, WrongNumberOfValuesAborts) {
  Matrix m;
  EXPECT_DEATH(m.setMat(2, 2, 1.0, 2.0, 3.0), "nombre de valeurs incorrect");
}

// Successive calls must give the same integers from 0 to 99. The varied flag keeps a constant
// matrix from passing, since it would meet the other checks.
TEST(MatrixRnd, SameMatrixOnEveryCall) {
  Matrix first;
  first.rnd(3, 4);
  Matrix second;
  second.rnd(3, 4);
  expectMatrix(second, first);
  bool varied = false;
  for (int i = 1; i <= 3; i++)
    for (int j = 1; j <= 4; j++) {
      EXPECT_GE(first(i, j), 0);
      EXPECT_LT(first(i, j), 100);
      EXPECT_EQ(first(i, j), std::floor(first(i, j)));
      if (first(i, j) != first(1, 1)) varied = true;
    }
  EXPECT_TRUE(varied);
}

TEST(MatrixArithmetic, ProductOfTwoByThreeAndThreeByTwo) {
  const Matrix a = make(2, 3, 1, 2, 3, 4, 5, 6);
  const Matrix b = make(3, 2, 7, 8, 9, 10, 11, 12);
  // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58. The compound form below must also change c
  // from 2 by 3 to 2 by 2.
  expectMatrix(a * b, make(2, 2, 58, 64, 139, 154));
  Matrix c = a;
  c *= b;
  expectMatrix(c, make(2, 2, 58, 64, 139, 154));
}

TEST(MatrixArithmetic, ElementWiseAndScalarOperations) {
  const Matrix a = make(2, 2, 1, 2, 3, 4);
  const Matrix b = make(2, 2, 4, 3, 2, 1);
  expectMatrix(a + b, Matrix(2, 2, 5.0));
  expectMatrix(a - b, make(2, 2, -3, -1, 1, 3));
  expectMatrix(a + 1.0, make(2, 2, 2, 3, 4, 5));
  expectMatrix(1.0 + a, make(2, 2, 2, 3, 4, 5));
  expectMatrix(a - 1.0, make(2, 2, 0, 1, 2, 3));
  expectMatrix(a * 2.0, make(2, 2, 2, 4, 6, 8));
  expectMatrix(2.0 * a, make(2, 2, 2, 4, 6, 8));
  expectMatrix(a / 2.0, make(2, 2, 0.5, 1, 1.5, 2));
  expectMatrix(-a, make(2, 2, -1, -2, -3, -4));
  expectMatrix(+a, a);
  // Adding b and taking a away leaves b. The scalar steps then lower each element by 1 and cancel
  // the factor 3, so (4, 3, 2, 1) ends as (3, 2, 1, 0).
  Matrix c = a;
  c += b;
  c -= a;
  expectMatrix(c, b);
  c += 1.0;
  c -= 2.0;
  c *= 3.0;
  c /= 3.0;
  expectMatrix(c, make(2, 2, 3, 2, 1, 0));
  EXPECT_EQ(dot(a, b), 4 + 6 + 6 + 4);
  EXPECT_EQ(dot(Matrix(), Matrix()), 0.0);
  EXPECT_TRUE(a == a);
  EXPECT_TRUE(a != b);
}

TEST(MatrixArithmeticDeathTest, IncompatibleSizesAbort) {
  const Matrix a(2, 2, 1.0);
  const Matrix b(2, 3, 1.0);
  Matrix c(2, 2, 1.0);
  EXPECT_DEATH(a + b, "addition de matrices : tailles des matrices incompatibles");
  EXPECT_DEATH(c += b, "addition de matrices : tailles des matrices incompatibles");
  EXPECT_DEATH(a - b, "soustraction de matrices : tailles des matrices incompatibles");
  // The order matters: b has 3 columns and a has 2 rows, whereas a * b would be a valid product.
  EXPECT_DEATH(b * a, "multiplication de matrices : tailles des matrices incompatibles");
  EXPECT_DEATH(dot(a, b), "dot : dimensions incompatibles");
  EXPECT_DEATH(b.trace(), "trace : matrice non carree");
  EXPECT_DEATH(b.symmetrization(), "symetrization : matrice non carree");
  EXPECT_DEATH(b.antisymmetrization(), "antisymetrization : matrice non carree");
}

TEST(MatrixUnary, TransposeTraceAndSums) {
  const Matrix a = make(2, 3, 1, 2, 3, 4, 5, 6);
  expectMatrix(a.transpose(), make(3, 2, 1, 4, 2, 5, 3, 6));
  EXPECT_EQ(make(2, 2, 1, 2, 3, 4).trace(), 5);
  EXPECT_EQ(a.sumElts(), 21);
  EXPECT_EQ(a.sumRow(2), 15);
  EXPECT_EQ(a.sumCol(3), 9);
  EXPECT_EQ(a.avgRow(2), 5);
  EXPECT_EQ(a.avgCol(3), 4.5);
  // This norm is the largest absolute element, 7 here, and not the row sum of 10.
  EXPECT_EQ(make(1, 2, -7, 3).normInfty(), 7);
  EXPECT_DOUBLE_EQ(make(1, 2, 3, -4).norm2(), 5);
  EXPECT_DOUBLE_EQ(make(1, 2, 3, -4).norm1(), 7);
  // Off-diagonal elements are dropped, not copied: the two ones become zeros beside the roots 2
  // and 3.
  expectMatrix(make(2, 2, 4, 1, 1, 9).sqrtDiag(), make(2, 2, 2, 0, 0, 3));
}

// The symmetric part averages mirrored elements, (2 + 7) / 2 = 4.5, and the antisymmetric part
// takes half their difference, (7 - 2) / 2 = 2.5. Together they must restore a.
TEST(MatrixUnary, SymmetrizationAndAntisymmetrizationPassTheirPredicates) {
  const Matrix a = make(3, 3, 1, 2, 3, 7, 5, 6, -1, 8, 9);
  const Matrix sym = a.symmetrization();
  EXPECT_TRUE(sym.isSymmetric(0));
  EXPECT_FALSE(a.isSymmetric(0));
  for (int i = 1; i <= 3; i++) EXPECT_EQ(sym(i, i), a(i, i));
  EXPECT_EQ(sym(1, 2), 4.5);
  const Matrix anti = a.antisymmetrization();
  EXPECT_TRUE(anti.isAntisymmetric(0));
  EXPECT_FALSE(a.isAntisymmetric(0));
  EXPECT_EQ(anti(2, 1), 2.5);
  expectMatrix(sym + anti, a);
}

// The limit itself is accepted, so 0.01 passes a tolerance of 0.01, and the sign of a tolerance is
// ignored.
TEST(MatrixPredicates, TolerancesAreAbsoluteValues) {
  const Matrix a = make(2, 2, 1, 0.01, -0.01, 1);
  EXPECT_TRUE(a.isDiagonal(0.01));
  EXPECT_TRUE(a.isDiagonal(-0.01));
  EXPECT_FALSE(a.isDiagonal(0.001));
  EXPECT_TRUE(a.isNullRow(1, 0) == false);
  EXPECT_TRUE(make(2, 2, 0, 0, 0.5, 1).isNullRow(1, 0));
  EXPECT_TRUE(make(2, 2, 0, 1, 0, 1).isNullCol(1, 0));
  // The off-diagonal zeros would pass; the matrix is refused because it isn't square.
  EXPECT_FALSE(make(2, 3, 1, 0, 0, 0, 1, 0).isDiagonal(1));
  const Matrix b = make(2, 2, 1.5, 0, 0, 1);
  // isDiff counts the elements that differ by more than the tolerance. The differences are 0.5,
  // 0.01, 0.01 and 0, so 0.1 leaves one and 0 leaves three.
  EXPECT_EQ(a.isDiff(b, 0.1), 1);
  EXPECT_EQ(a.isDiff(b, 0), 3);
  EXPECT_TRUE(a.isEgal(b, 0.5));
  EXPECT_TRUE(Matrix().isEgal(b, 0));
  EXPECT_TRUE(a.isSize(2, 2));
}

// Comparisons with a NaN are false, so the predicates must not take a failed "greater than" as a
// pass. Even a matrix compared with itself is refused.
TEST(MatrixPredicates, NotANumberIsNeverWithinTolerance) {
  const Matrix a = make(1, 2, 0, std::nan(""));
  EXPECT_FALSE(a.isNullRow(1, 1));
  EXPECT_FALSE(a.isEgal(a, 1));
}

TEST(MatrixPredicates, IsOrthogonalUsesItsOwnTolerance) {
  const Matrix rotation = Matrix().rotationZ(0.7);
  EXPECT_TRUE(rotation.isOrthogonal(0.5));
  // An error of 1e-6 is far below the 0.5 passed in, so the refusal shows that the argument
  // doesn't set the limit.
  Matrix off = rotation;
  off(1, 1) += 1e-6;
  EXPECT_FALSE(off.isOrthogonal(0.5));
}

TEST(MatrixBlocks, InsertAndDeleteRowsAndColumns) {
  Matrix column = make(3, 1, 1, 2, 3);
  expectMatrix(column.insertRow(2, 9), make(4, 1, 1, 9, 2, 3));
  // Position 5 is one past the last of 4 rows, which appends the new rows.
  expectMatrix(column.insertRows(5, 2, 0), make(6, 1, 1, 9, 2, 3, 0, 0));
  expectMatrix(column.delRows(1, 2), make(4, 1, 2, 3, 0, 0));
  expectMatrix(column.delRow(4), make(3, 1, 2, 3, 0));

  Matrix m = make(2, 3, 1, 2, 3, 4, 5, 6);
  expectMatrix(m.delCol(2), make(2, 2, 1, 3, 4, 6));
  expectMatrix(m.insertCol(1, 8), make(2, 3, 8, 1, 3, 8, 4, 6));
  expectMatrix(m.insertCols(2, 2, 0), make(2, 5, 8, 0, 0, 1, 3, 8, 0, 0, 4, 6));
  // Removing all five columns leaves no rows either: the result has the sizes of an empty matrix.
  expectMatrix(m.delCols(1, 5), Matrix());
}

TEST(MatrixBlocks, ExtractConcatStackAndBlocks) {
  const Matrix m = make(3, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9);
  // Row 2 and column 1 are left out, so rows 1 and 3 supply 2, 3 and 8, 9.
  expectMatrix(m.extract(2, 1), make(2, 2, 2, 3, 8, 9));
  expectMatrix(m.getBlock(2, 2, 3, 3), make(2, 2, 5, 6, 8, 9));
  expectMatrix(m.getRow(2), make(3, 1, 4, 5, 6));
  expectMatrix(m.getCol(3), make(3, 1, 3, 6, 9));
  expectMatrix(make(1, 1, 1).extend(1, 2, 0), make(2, 3, 1, 0, 0, 0, 0, 0));
  expectMatrix(make(1, 1, 1).concat(make(1, 2, 2, 3)), make(1, 3, 1, 2, 3));
  expectMatrix(make(1, 2, 1, 2).stack(make(1, 2, 3, 4)), make(2, 2, 1, 2, 3, 4));

  Matrix target(3, 3, 0.0);
  target.setBlock(make(2, 2, 1, 2, 3, 4), 2, 2);
  expectMatrix(target, make(3, 3, 0, 0, 0, 0, 1, 2, 0, 3, 4));
  Vector v;
  target.setRow(v.setVect(3, 7, 8, 9), 1);
  // The column is written after the row, so element (1, 3) ends as 5 and not as the 9 set just
  // before.
  target.setCol(v.setVect(3, 5, 5, 5), 3);
  expectMatrix(target, make(3, 3, 7, 8, 5, 0, 1, 5, 0, 3, 5));
}

TEST(MatrixBlocks, SwapsAndCombinations) {
  Matrix m = make(2, 2, 1, 2, 3, 4);
  expectMatrix(m.swapRows(1, 2), make(2, 2, 3, 4, 1, 2));
  expectMatrix(m.swapCols(1, 2), make(2, 2, 4, 3, 2, 1));
  expectMatrix(m.swapElts(1, 1, 2, 2), make(2, 2, 1, 3, 2, 4));
  expectMatrix(m.addRows(1, 2, 2), make(2, 2, 1, 3, 4, 10));
  // Column 2 gains -3 times column 1: 3 - 3 = 0 and 10 - 12 = -2.
  expectMatrix(m.addCols(1, 2, -3), make(2, 2, 1, 0, 4, -2));
}

// The shapes differ on purpose, so exchanging elements without the counts would fail.
TEST(MatrixSwap, ExchangesSizesAndStorage) {
  Matrix a = make(1, 2, 1, 2);
  Matrix b = make(2, 1, 3, 4);
  swap(a, b);
  expectMatrix(a, make(2, 1, 3, 4));
  expectMatrix(b, make(1, 2, 1, 2));
}

}  // namespace
}  // namespace regdesc
