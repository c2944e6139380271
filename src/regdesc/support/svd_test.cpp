/*
 * Checks a decomposition by what its factors must satisfy instead of by stored vectors, since the
 * two vectors belonging to a singular value can change sign together and remain correct. The
 * shared helper multiplies the factors back together and tests their columns, while small matrices
 * add singular values known in closed form. Rank, largest singular value, empty input and extreme
 * magnitudes are covered too. Failure to converge ends the process, so it needs a death test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <regdesc/support/matrix.h>
#include <regdesc/support/matrix_test_util.h>

namespace regdesc {
namespace {

// The seed fixes the generator's sequence, but the algorithm of the distribution is left to the
// standard library, so tests should not depend on particular elements.
Matrix randomMatrix(int rows, int cols, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix m(rows, cols);
  for (int i = 1; i <= rows; i++)
    for (int j = 1; j <= cols; j++) m(i, j) = uniform(generator);
  return m;
}

Matrix unit(int n) { return Matrix().identity(n); }

// The properties every decomposition must have: sizes, A = U W V^T, orthonormal columns,
// a diagonal W of non-negative values in decreasing order.
void expectDecomposition(const Matrix& a, const Matrix& U, const Matrix& W, const Matrix& V,
                         double tolerance) {
  // A 2 x 3 input gives k = 2, hence U 2 x 2, W 2 x 2 and V 3 x 2.
  const int k = a.rows() < a.cols() ? a.rows() : a.cols();
  ASSERT_TRUE(U.isSize(a.rows(), k));
  ASSERT_TRUE(W.isSize(k, k));
  ASSERT_TRUE(V.isSize(a.cols(), k));
  EXPECT_TRUE((U * W * V.transpose()).isEgal(a, tolerance));
  EXPECT_TRUE((U.transpose() * U).isEgal(unit(k), tolerance));
  EXPECT_TRUE((V.transpose() * V).isEgal(unit(k), tolerance));
  EXPECT_TRUE(W.isDiagonal(0));
  for (int i = 1; i <= k; i++) {
    EXPECT_GE(W(i, i), 0.0);
    if (i > 1) {
      EXPECT_GE(W(i - 1, i - 1), W(i, i));
    }
  }
}

TEST(Svd, DiagonalInputIsSortedWithItsVectors) {
  Matrix U, W, V;
  // The values come out as 0.01, 0.04 and the sort swaps the columns of both vector matrices, so
  // the unit vector of row 2 ends up in column 1.
  make(2, 2, 0.01, 0, 0, 0.04).svd(U, W, V);
  EXPECT_DOUBLE_EQ(W(1, 1), 0.04);
  EXPECT_DOUBLE_EQ(W(2, 2), 0.01);
  EXPECT_EQ(W(1, 2), 0.0);
  EXPECT_DOUBLE_EQ(std::fabs(U(2, 1)), 1.0);
  EXPECT_DOUBLE_EQ(std::fabs(V(2, 1)), 1.0);
  EXPECT_EQ(U(1, 1), 0.0);
  EXPECT_EQ(V(1, 1), 0.0);
  expectDecomposition(make(2, 2, 0.01, 0, 0, 0.04), U, W, V, 1e-15);
}

TEST(Svd, WideMatrixIsDecomposedThroughItsTranspose) {
  // A A^T is [14 32; 32 77], with trace 91 and determinant 54; its eigenvalues, the squared
  // singular values, therefore contain the root of 91^2 - 4 * 54 = 8065.
  const Matrix a = make(2, 3, 1, 2, 3, 4, 5, 6);
  Matrix U, W, V;
  a.svd(U, W, V);
  expectDecomposition(a, U, W, V, 1e-12);
  // The singular values of this matrix are sqrt((91 +- sqrt(8065)) / 2).
  EXPECT_NEAR(W(1, 1), std::sqrt((91 + std::sqrt(8065.0)) / 2), 1e-12);
  EXPECT_NEAR(W(2, 2), std::sqrt((91 - std::sqrt(8065.0)) / 2), 1e-12);
}

TEST(Svd, IdentityGivesUnitValues) {
  Matrix U, W, V;
  unit(2).svd(U, W, V);
  EXPECT_TRUE(W.isEgal(unit(2), 0));
  // With a repeated singular value U may be any orthonormal basis as long as V matches it; only
  // their product is determined.
  EXPECT_TRUE((U * V.transpose()).isEgal(unit(2), 1e-15));
}

TEST(Svd, OutputsAreResizedAndOldContentsIgnored) {
  Matrix U(7, 7, 3.0), W(1, 1, 9.0), V(2, 5, 1.0);
  const Matrix a = make(3, 2, 1, 0, 0, 1, 1, 1);
  a.svd(U, W, V);
  expectDecomposition(a, U, W, V, 1e-14);
  Matrix empty;
  empty.svd(U, W, V);
  EXPECT_FALSE(U.isAllocated() || W.isAllocated() || V.isAllocated());
}

TEST(Svd, RandomMatricesOfSeveralSizes) {
  const struct {
    int rows, cols;
    unsigned seed;
  } cases[] = {{1, 1, 1},   {1, 4, 2},  {4, 1, 3},  {2, 2, 4},    {3, 5, 5},    {5, 3, 6},
               {10, 10, 7}, {20, 7, 8}, {7, 20, 9}, {40, 40, 10}, {64, 33, 11}, {128, 128, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " seed " << c.seed);
    const Matrix a = randomMatrix(c.rows, c.cols, c.seed);
    Matrix U, W, V;
    a.svd(U, W, V);
    expectDecomposition(a, U, W, V, 1e-12);
  }
}

TEST(Svd, RankDeficientMatrices) {
  const Matrix twoEqualRows = make(3, 3, 1, 2, 3, 4, 5, 6, 1, 2, 3);
  EXPECT_EQ(twoEqualRows.rank(), 2);
  Matrix U, W, V;
  twoEqualRows.svd(U, W, V);
  expectDecomposition(twoEqualRows, U, W, V, 1e-12);
  // Rounding can leave a tiny value where the exact one is 0; it stays far below the 1e-7 that
  // rank() requires.
  EXPECT_LT(W(3, 3), 1e-12);
  EXPECT_EQ(Matrix(3, 4, 0.0).rank(), 0);
  EXPECT_EQ(unit(5).rank(), 5);
  // The rank threshold is absolute: the only singular value, 1e-8, is not zero but lies below
  // 1e-7.
  EXPECT_EQ(make(1, 3, 1e-8, 0, 0).rank(), 0);
}

TEST(Svd, MaxSingVal) {
  EXPECT_DOUBLE_EQ(make(2, 2, 0.01, 0, 0, -0.04).maxSingVal(), 0.04);
  EXPECT_DOUBLE_EQ(make(1, 2, 3, 4).maxSingVal(), 5);
  EXPECT_EQ(Matrix().maxSingVal(), 0.0);
}

// Values whose squares overflow or underflow give the singular values of the matrix at
// a moderate scale, scaled exactly, and the same vectors.
TEST(Svd, ExtremeMagnitudesAreScaledExactly) {
  const Matrix a = randomMatrix(4, 3, 21);
  Matrix U, W, V;
  a.svd(U, W, V);
  // Powers of two change only the exponents of the elements, which is why the comparisons below
  // can use tolerance 0.
  for (const double factor : {0x1p900, 0x1p-900, 0x1p1000}) {
    SCOPED_TRACE(factor);
    Matrix Us, Ws, Vs;
    (a * factor).svd(Us, Ws, Vs);
    EXPECT_TRUE(Us.isEgal(U, 0));
    EXPECT_TRUE(Vs.isEgal(V, 0));
    EXPECT_TRUE(Ws.isEgal(W * factor, 0));
  }
  Matrix Ud, Wd, Vd;
  make(2, 2, 1e307, -1e307, -1e307, 1e307).svd(Ud, Wd, Vd);
  EXPECT_NEAR(Wd(1, 1) / 1e307, 2.0, 1e-12);
  EXPECT_LT(Wd(2, 2) / 1e307, 1e-12);
}

TEST(SvdDeathTest, NoConvergencePrintsTheInputAndAborts) {
  // The NaN spreads through the bidiagonal form and makes every negligibility test false, so the
  // last singular value never splits off and the 30 iterations run out.
  const Matrix a = make(2, 2, std::numeric_limits<double>::quiet_NaN(), 1, 2, 3);
  Matrix U, W, V;
  EXPECT_DEATH(a.svd(U, W, V), "ERREUR classe Matrix\nNo convergence in 30 SVDCMP iterations");
}

}  // namespace
}  // namespace regdesc
