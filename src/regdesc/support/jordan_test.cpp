/*
 * Checks the elimination on a 3 x 3 integer matrix with determinant 30, where the divisions come
 * out exact and zero tolerance can be used. Pivoting, zero pivots, and the determinant, minors and
 * cofactors built on the elimination follow.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <regdesc/support/matrix.h>
#include <regdesc/support/matrix_test_util.h>

namespace regdesc {
namespace {

const Matrix example = make(3, 3, 5, 3, -4, -1, -4, 5, -4, 2, -4);
const Matrix example_adjugate = make(3, 3, 6, 4, -1, -24, -36, -21, -18, -22, -17);

TEST(Jordan, GivesDeterminantTimesIdentityAndTheAdjugate) {
  Matrix B = Matrix().identity(3);
  const Matrix R = example.jordan(B, 0);
  EXPECT_TRUE(R.isEgal(Matrix().identity(3) * 30.0, 0));
  EXPECT_TRUE(B.isEgal(example_adjugate, 0));
}

TEST(Jordan, PivotingSolvesTheSameSystem) {
  Matrix B = Matrix().identity(3);
  const Matrix R = example.jordan(B, 1);
  // In column 2 the candidates are -17 and 22, so rows 2 and 3 are exchanged and d is -30; B
  // carries the same factor.
  const double d = R(1, 1);
  EXPECT_EQ(std::fabs(d), 30.0);
  EXPECT_TRUE(R.isEgal(Matrix().identity(3) * d, 1e-12));
  EXPECT_TRUE((example * B).isEgal(Matrix().identity(3) * d, 1e-12));
}

TEST(Jordan, StopsAtAZeroPivot) {
  const Matrix swapped = make(2, 2, 0, 1, 1, 0);
  Matrix B = make(2, 1, 1, 2);
  // The first pivot is 0, so neither matrix is changed.
  EXPECT_TRUE(swapped.jordan(B, 0).isEgal(swapped, 0));
  EXPECT_TRUE(B.isEgal(make(2, 1, 1, 2), 0));
  Matrix none;
  const Matrix R = swapped.jordan(none, 1);
  EXPECT_TRUE(R.isEgal(Matrix().identity(2), 0));  // the row exchange loses the sign
}

TEST(Determinant, MinorsAndCofactors) {
  EXPECT_EQ(example.determinant(), 30);
  EXPECT_EQ(make(2, 2, 1, 2, 3, 4).determinant(), -2);
  EXPECT_EQ(make(2, 2, 0, 1, 1, 0).determinant(), 0);  // the first pivot is 0
  EXPECT_EQ(make(1, 1, 7).determinant(), 7);
  EXPECT_EQ(Matrix().determinant(), 1);
  EXPECT_EQ(example.Minor(1, 1), 6);
  EXPECT_EQ(example.Minor(1, 2), 24);
  // cofactor includes the element itself: 3 times the sign -1 times the minor 24.
  EXPECT_EQ(example.cofactor(1, 2), 3 * -1 * 24);
  EXPECT_EQ(example.cofactor(2, 2), -4 * -36);
}

}  // namespace
}  // namespace regdesc
