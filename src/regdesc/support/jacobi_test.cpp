/*
 * Checks the decomposition mainly through its defining properties, since eigenvectors are fixed
 * only up to sign. Random symmetric matrices of growing size go through a shared eigenpair check,
 * while small fixed ones pin down values, the order of ties and the failure messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <regdesc/support/matrix.h>
#include <regdesc/support/matrix_test_util.h>

namespace regdesc {
namespace {

Matrix randomSymmetric(int n, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Matrix m(n, n);
  for (int i = 1; i <= n; i++)
    for (int j = i; j <= n; j++) m(i, j) = m(j, i) = uniform(generator);
  return m;
}

// Requires orthonormal columns in v, a * column = d(k) * column for each k, and eigenvalues that
// never increase.
void expectEigenpairs(const Matrix& a, const Vector& d, const Matrix& v, double tolerance) {
  const int n = a.rows();
  ASSERT_EQ(d.rows(), n);
  ASSERT_TRUE(v.isSize(n, n));
  EXPECT_TRUE((v.transpose() * v).isEgal(Matrix().identity(n), tolerance));
  for (int k = 1; k <= n; k++) {
    const Vector column = v.getCol(k);
    EXPECT_TRUE((a * column).isEgal(column * d(k), tolerance)) << "eigenpair " << k;
    if (k > 1) {
      EXPECT_GE(d(k - 1), d(k));
    }
  }
}

TEST(Jacobi, TwoByTwoExample) {
  Vector d;
  Matrix v;
  make(2, 2, 2, 1, 1, 2).jacobi(d, v);
  EXPECT_DOUBLE_EQ(d(1), 3);
  EXPECT_DOUBLE_EQ(d(2), 1);
  // The eigenvectors lie along (1, 1) and (1, -1); comparing entries with each other accepts
  // either sign.
  EXPECT_DOUBLE_EQ(v(1, 1), v(2, 1));
  EXPECT_DOUBLE_EQ(v(1, 2), -v(2, 2));
  EXPECT_DOUBLE_EQ(std::fabs(v(1, 1)), std::sqrt(0.5));
}

TEST(Jacobi, RandomSymmetricMatrices) {
  const struct {
    int n;
    unsigned seed;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {5, 4}, {10, 5}, {40, 6}, {128, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " x " << c.n << " seed " << c.seed);
    const Matrix a = randomSymmetric(c.n, c.seed);
    Vector d;
    Matrix v;
    a.jacobi(d, v);
    expectEigenpairs(a, d, v, 1e-12);
  }
}

TEST(Jacobi, ReadsOnlyTheUpperTriangle) {
  const Matrix symmetric = randomSymmetric(6, 11);
  Matrix upper = symmetric;
  // The lower triangle gets values far outside [-1, 1], such as 201 at (2, 1), so reading one
  // would change the result.
  for (int i = 2; i <= 6; i++)
    for (int j = 1; j < i; j++) upper(i, j) = 100.0 * i + j;
  Vector d1, d2;
  Matrix v1, v2;
  symmetric.jacobi(d1, v1);
  upper.jacobi(d2, v2);
  EXPECT_TRUE(d1.isEgal(d2, 0));
  EXPECT_TRUE(v1.isEgal(v2, 0));
}

// Among equal eigenvalues the sort takes the later one first.
TEST(Jacobi, EqualEigenvaluesFollowTheSortRule) {
  Vector d;
  Matrix v;
  // No rotation is needed, so v shows the sort alone: columns 1 and 3 are exchanged, then 2 and 3,
  // giving e3, e1, e2.
  Matrix().identity(3).jacobi(d, v);
  EXPECT_TRUE(d.isEgal(Vector(3, 1.0), 0));
  EXPECT_TRUE(v.isEgal(make(3, 3, 0, 1, 0, 0, 0, 1, 1, 0, 0), 0));
}

TEST(JacobiDeathTest, NonSquareOrDivergentInputAborts) {
  Vector d;
  Matrix v;
  EXPECT_DEATH(Matrix(2, 3, 1.0).jacobi(d, v), "jacobi : matrice non carree");
  // The NaN lies in the upper triangle, where it is read, and prevents convergence.
  EXPECT_DEATH(make(2, 2, 1, std::nan(""), 0, 1).jacobi(d, v),
               "Too many iterations in routine JACOBI");
}

}  // namespace
}  // namespace regdesc
