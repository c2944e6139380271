// The returning forms of the matrix library: where the exiting form aborts, each gives
// false with the exiting form's message and leaves its matrix as it was; elsewhere it
// gives what the exiting form gives.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include <regdesc/support/matrix.h>
#include <regdesc/support/matrix_test_util.h>
#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// Every ordered or equality comparison with a NaN is false, so an iteration that waits for a value
// to become small never sees it happen. The four divergence cases plant one to reach the iteration
// limits.
const double nan_value = std::numeric_limits<double>::quiet_NaN();

// Exactly equal sizes and elements.
::testing::AssertionResult sameMatrix(const Matrix& a, const Matrix& b) {
  // Sizes are compared first because the loops below index b with a's bounds.
  if (a.rows() != b.rows() || a.cols() != b.cols())
    return ::testing::AssertionFailure() << a.rows() << " x " << a.cols() << " vs " << b.rows()
                                         << " x " << b.cols();
  // Elements are numbered from 1, so the last valid pair is (rows, cols).
  for (int i = 1; i <= a.rows(); i++)
    for (int j = 1; j <= a.cols(); j++)
      if (!(a(i, j) == b(i, j)))
        return ::testing::AssertionFailure() << "differ at (" << i << ", " << j << ")";
  return ::testing::AssertionSuccess();
}

Vector vectorOf(double a, double b, double c) {
  Vector v;
  v.setVect(3, a, b, c);
  return v;
}

// Each case runs one returning form on the fixture matrix m (2 x 3, or the vector v of
// length 3) and must refuse with the message.
struct Fixture {
  // The shapes are chosen to clash. m is not square, so trace and jacobi must refuse it; it
  // differs in size from square, so add and subtract must too; and 2 x 3 times 2 x 2 fails because
  // 3 columns meet 2 rows.
  Matrix m = make(2, 3, 1, 2, 3, 4, 5, 6);
  Vector v = vectorOf(1, 2, 3);
  Matrix square = make(2, 2, 1, 2, 3, 4);
};
// run returns what the returning form returned, so false means a refusal. The string pointer it
// passes on may be null.
struct RefusalCase {
  const char* name;
  std::function<bool(Fixture&, std::string*)> run;
  std::string message;
};

TEST(MatrixTryForms, RefuseWithTheAbortMessageAndChangeNothing) {
  // The paths are fixed before the table is built because the lambdas capture them by reference
  // and the expected messages quote them.
  const std::string missing = test::unopenablePath();
  const test::TempFolder folder;
  const std::string folderPath = folder.path().string();
  // As both row and column count this asks for about 4.6e18 elements, more than can be allocated.
  const int huge = std::numeric_limits<int>::max();
  // These two outputs are shared by all the cases through reference captures. They keep -1 only if
  // no refusing form writes to its result, which is checked after the loop.
  double scalar = -1;
  int count = -1;
  const RefusalCase cases[] = {
      {"negative_size", [](Fixture& f, std::string* m) { return f.m.tryCreate(-1, 2, m); },
       "allocation matrice (les nombres de lignes et colonnes doivent etre positifs)"},
      {"beyond_memory", [&](Fixture& f, std::string* m) { return f.m.tryCreate(huge, huge, 0.0, m); },
       "plus de place memoire"},
      {"vector_zero_length", [](Fixture& f, std::string* m) { return f.v.tryCreate(0, 1, m); },
       "allocation vecteur (le nombre de lignes doit etre positif)"},
      {"vector_two_columns",
       [](Fixture& f, std::string* m) { return static_cast<Matrix&>(f.v).tryCreate(3, 2, m); },
       "allocation vecteur (le nombre de colonnes doit etre egal a 1)"},
      {"vector_from_two_columns", [](Fixture& f, std::string* m) { return f.v.tryAssign(f.m, m); },
       "allocation vecteur (le nombre de colonnes doit etre egal a 1)"},
      {"set_mat_count", [](Fixture& f, std::string* m) { return f.m.trySetMat(m, 2, 2, 1.0, 2.0, 3.0); },
       "nombre de valeurs incorrect"},
      {"diag_count", [](Fixture& f, std::string* m) { return f.m.tryDiag(m, 3, 1.0); },
       "nombre de valeurs incorrect"},
      {"set_vect_count", [](Fixture& f, std::string* m) { return f.v.trySetVect(m, 2, 1.0); },
       "nombre de valeurs incorrect"},
      {"add", [](Fixture& f, std::string* m) { return f.m.tryAdd(f.square, m); },
       "addition de matrices : tailles des matrices incompatibles"},
      {"subtract", [](Fixture& f, std::string* m) { return f.m.trySubtract(f.square, m); },
       "soustraction de matrices : tailles des matrices incompatibles"},
      {"multiply", [](Fixture& f, std::string* m) { return f.m.tryMultiply(f.square, m); },
       "multiplication de matrices : tailles des matrices incompatibles"},
      {"dot", [&](Fixture& f, std::string* m) { return tryDot(f.m, f.square, scalar, m); },
       "dot : dimensions incompatibles"},
      {"trace", [&](Fixture& f, std::string* m) { return f.m.tryTrace(scalar, m); },
       "trace : matrice non carree"},
      {"symmetrization", [](Fixture& f, std::string* m) { return f.m.trySymmetrization(f.square, m); },
       "symetrization : matrice non carree"},
      {"antisymmetrization",
       [](Fixture& f, std::string* m) { return f.m.tryAntisymmetrization(f.square, m); },
       "antisymetrization : matrice non carree"},
      {"swap_matrix_and_vector", [](Fixture& f, std::string* m) { return trySwap(f.m, f.v, m); },
       "swap : matrice et vecteur"},
      {"jacobi_not_square", [](Fixture& f, std::string* m) { return f.m.tryJacobi(f.v, f.square, m); },
       "jacobi : matrice non carree"},
      {"jacobi_diverges",
       [](Fixture& f, std::string* m) {
         // The matrix is square, so it passes the shape check and reaches the iteration, where the
         // NaN at (1, 2) keeps it from converging. The fixture's v and square are the outputs that
         // must stay unchanged.
         return make(2, 2, 1, nan_value, 0, 1).tryJacobi(f.v, f.square, m);
       },
       "Too many iterations in routine JACOBI"},
      {"svd_diverges",
       [](Fixture& f, std::string* m) {
         // square stands for two of the three outputs. That does no harm here, since a refusal may
         // not write any of them.
         return make(2, 2, nan_value, 1, 2, 3).trySvd(f.square, f.m, f.square, m);
       },
       "No convergence in 30 SVDCMP iterations"},
      {"rank_diverges",
       [&](Fixture&, std::string* m) { return make(2, 2, nan_value, 1, 2, 3).tryRank(count, m); },
       "No convergence in 30 SVDCMP iterations"},
      {"max_singular_value_diverges",
       [&](Fixture&, std::string* m) {
         return make(2, 2, nan_value, 1, 2, 3).tryMaxSingVal(scalar, m);
       },
       "No convergence in 30 SVDCMP iterations"},
      {"write_format",
       [](Fixture& f, std::string* m) {
         std::ostringstream output;
         // True if the write succeeded or if anything reached the stream, so the one EXPECT_FALSE
         // in the loop checks both the refusal and the absence of partial output.
         return f.m.tryWrite(output, 5, m) || !output.str().empty();
       },
       "format d'ecriture de matrice invalide"},
      {"write_file", [&](Fixture& f, std::string* m) { return f.m.tryWrite(missing.c_str(), 1, m); },
       "ouverture du fichier '" + missing + "' en ecriture imposible"},
      {"read_missing_file", [&](Fixture& f, std::string* m) { return f.m.tryRead(missing.c_str(), m); },
       "ouverture du fichier '" + missing + "' en lecture impossible"},
      {"read_folder", [&](Fixture& f, std::string* m) { return f.m.tryRead(folderPath.c_str(), m); },
       "ouverture du fichier '" + folderPath + "' en lecture impossible"},
      {"vector_read_missing_file",
       [&](Fixture& f, std::string* m) { return f.v.tryReadElements(missing.c_str(), m); },
       "ouverture du fichier '" + missing + "' en lecture impossible"},
      {"cross_lengths",
       [](Fixture& f, std::string* m) {
         Vector two;
         two.setVect(2, 1.0, 0.0);
         return tryCross(two, f.v, f.v, m);
       },
       "cross : vecteurs de dimension 3 attendus"},
      {"angle_empty", [&](Fixture& f, std::string* m) { return tryAngle(Vector(), f.v, scalar, m); },
       "angle : vecteurs non definis"},
      {"angle_lengths",
       [&](Fixture& f, std::string* m) {
         // Both vectors are non-empty, so the check for undefined vectors passes and the lengths,
         // 2 against 3, cause the refusal.
         Vector two;
         two.setVect(2, 1.0, 0.0);
         return tryAngle(two, f.v, scalar, m);
       },
       "angle : vecteurs de tailles differentes"},
  };
  // The reference for the comparisons below; it is never handed to a case.
  const Fixture untouched;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh fixture for each case keeps a change made by one from showing up in the next.
    Fixture f;
    std::string message;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(c.run(f, &message));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // svd prints only when it aborts
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(sameMatrix(f.m, untouched.m));
    EXPECT_TRUE(sameMatrix(f.v, untouched.v));
    EXPECT_TRUE(sameMatrix(f.square, untouched.square));
    // The second run gets its own fixture too, so it meets the same starting values as the first
    // even if that one changed something.
    Fixture quiet;
    EXPECT_FALSE(c.run(quiet, nullptr));  // the message is optional
  }
  EXPECT_EQ(scalar, -1);
  EXPECT_EQ(count, -1);
}

// Where nothing fails, each returning form gives the exiting form's result.
TEST(MatrixTryForms, SucceedWithTheExitingFormsResults) {
  // The 2 x 3 and 3 x 2 shapes make tryMultiply change the size of its left operand in place: the
  // product is 2 x 2, with 1*0.5 + 2*2 + 3*3 = 13.5 at (1, 1).
  const Matrix a = make(2, 3, 1, 2, 3, 4, 5, 6);
  const Matrix b = make(3, 2, 0.5, -1, 2, 0.25, 3, 7);
  // Symmetric, as the Jacobi eigenvalue method requires.
  const Matrix s = make(3, 3, 4, 1, 2, 1, 3, 0.5, 2, 0.5, 5);

  Matrix product = a;
  ASSERT_TRUE(product.tryMultiply(b));
  EXPECT_TRUE(sameMatrix(product, a * b));
  Matrix sum = a;
  ASSERT_TRUE(sum.tryAdd(a));
  EXPECT_TRUE(sameMatrix(sum, a + a));
  // Continues from the sum above, so the expected value repeats the same operations in the same
  // order; the comparison is exact and allows no rounding difference.
  ASSERT_TRUE(sum.trySubtract(a));
  EXPECT_TRUE(sameMatrix(sum, a + a - a));

  double value = 0;
  ASSERT_TRUE(tryDot(a, a, value));
  EXPECT_EQ(value, dot(a, a));
  ASSERT_TRUE(s.tryTrace(value));
  EXPECT_EQ(value, s.trace());
  Matrix half;
  ASSERT_TRUE(s.trySymmetrization(half));
  EXPECT_TRUE(sameMatrix(half, s.symmetrization()));
  ASSERT_TRUE(s.tryAntisymmetrization(half));
  EXPECT_TRUE(sameMatrix(half, s.antisymmetrization()));

  // Both forms fill separate outputs from the same input, and the results must agree to the last
  // bit, not just within a tolerance.
  Vector d, expectedD;
  Matrix v, expectedV;
  ASSERT_TRUE(s.tryJacobi(d, v));
  s.jacobi(expectedD, expectedV);
  EXPECT_TRUE(sameMatrix(d, expectedD));
  EXPECT_TRUE(sameMatrix(v, expectedV));
  Matrix U, W, V, expectedU, expectedW, expectedVs;
  ASSERT_TRUE(a.trySvd(U, W, V));
  a.svd(expectedU, expectedW, expectedVs);
  EXPECT_TRUE(sameMatrix(U, expectedU));
  EXPECT_TRUE(sameMatrix(W, expectedW));
  EXPECT_TRUE(sameMatrix(V, expectedVs));
  int rank = 0;
  ASSERT_TRUE(a.tryRank(rank));
  // The rows 1 2 3 and 4 5 6 are not multiples of each other, so the rank is the full 2.
  EXPECT_EQ(rank, 2);
  ASSERT_TRUE(a.tryMaxSingVal(value));
  EXPECT_EQ(value, a.maxSingVal());

  // The cross product is (2*4 - 3*0.5, 3*(-2) - 1*4, 1*0.5 - 2*(-2)) = (6.5, -10, 4.5).
  const Vector x = vectorOf(1, 2, 3), y = vectorOf(-2, 0.5, 4);
  Vector crossed;
  ASSERT_TRUE(tryCross(x, y, crossed));
  EXPECT_TRUE(sameMatrix(crossed, cross(x, y)));
  ASSERT_TRUE(tryAngle(x, y, value));
  EXPECT_EQ(value, angle(x, y));

  Vector fromColumn;
  // A matrix with a single column is accepted and sets the vector's length, here from empty to 2.
  ASSERT_TRUE(fromColumn.tryAssign(make(2, 1, 8, 9)));
  EXPECT_TRUE(sameMatrix(fromColumn, make(2, 1, 8, 9)));

  const test::TempFolder folder;
  const std::string path = folder.file("matrix.txt");
  ASSERT_TRUE(a.tryWrite(path.c_str(), 0));
  Matrix back;
  ASSERT_TRUE(back.tryRead(path.c_str()));
  EXPECT_TRUE(sameMatrix(back, a));
  Vector elements;
  // The same file read as bare elements gives a column of 6 in row order; the 2 x 3 shape is not
  // kept.
  ASSERT_TRUE(elements.tryReadElements(path.c_str()));
  EXPECT_TRUE(sameMatrix(elements, make(6, 1, 1, 2, 3, 4, 5, 6)));
  std::ostringstream text, expectedText;
  ASSERT_TRUE(a.tryWrite(text, 4));
  a.write(expectedText, 4);
  EXPECT_EQ(text.str(), expectedText.str());
}

// A text that read refuses leaves the matrix empty and gives read's message.
TEST(MatrixTryForms, ReadFileRefusesMalformedText) {
  // The first line announces 2 x 3, six values, but only five follow.
  test::TempFile file("2 3\n1 2 3\n4 5\n");
  // Starts allocated, so the last check shows that the failed read emptied it. A file that cannot
  // be opened, as in the refusal table, leaves the old contents in place instead.
  Matrix m = make(1, 1, 5);
  std::string message;
  EXPECT_FALSE(m.tryRead(file.path(), &message));
  EXPECT_EQ(message, "format de fichier de matrice invalide");
  EXPECT_FALSE(m.isAllocated());
}

}  // namespace
}  // namespace regdesc
