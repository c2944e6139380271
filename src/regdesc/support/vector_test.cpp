/*
 * Exercises Vector both on its own and as a Matrix, where inherited operations must work on the
 * vector's separate storage and keep its single column. Results are compared exactly with vectors
 * built from literal values. The free functions for cross product and angle follow, with their
 * sign conventions and rounding limits. Rejected input ends the process, so those cases match the
 * French error texts in death tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <regdesc/support/matrix.h>

namespace regdesc {
namespace {

// The count comes from the parameter pack, so it cannot disagree with the number of values passed.
template <typename... Values>
Vector vect(Values... values) {
  Vector v;
  v.setVect(static_cast<int>(sizeof...(Values)), values...);
  return v;
}

void expectVector(const Matrix& actual, const Vector& expected) {
  // The size assertions leave this helper before the loop could read past the end of a shorter
  // matrix.
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.cols(), 1);
  for (int i = 1; i <= expected.rows(); i++) EXPECT_EQ(actual(i, 1), expected(i)) << "at " << i;
}

TEST(Vector, ConstructionForms) {
  EXPECT_FALSE(Vector().isAllocated());
  expectVector(Vector(3, 2.0), vect(2, 2, 2));
  // Vectors count from 1 and copy data[1] to data[3]; data[0] is a filler that is never read.
  const double data[] = {0, 1, 2, 3};
  expectVector(Vector(3, data), vect(1, 2, 3));
  // Assignment from a pointer takes its length from the vector, so the vector must have its size
  // beforehand.
  Vector v(3, 0.0);
  v = data;
  expectVector(v, vect(1, 2, 3));
  Matrix column(2, 1, 4.0);
  expectVector(Vector(column), vect(4, 4));
  const Vector empty;
  const Vector copy(empty);
  EXPECT_FALSE(copy.isAllocated());
}

TEST(VectorDeathTest, CreateInsistsOnOneColumnAndPositiveLength) {
  EXPECT_DEATH(Vector(0), "allocation vecteur \\(le nombre de lignes doit etre positif\\)");
  const Matrix twoColumns(3, 2, 1.0);
  // Braces are needed: Vector(twoColumns) as a statement would declare a new variable called
  // twoColumns.
  EXPECT_DEATH(Vector{twoColumns},
               "allocation vecteur \\(le nombre de colonnes doit etre egal a 1\\)");
}

// Every Matrix operation reaches the vector's elements through the virtual access.
TEST(Vector, MatrixOperationsWorkOnVectors) {
  Vector v = vect(1, 2, 3);
  const Vector w = vect(3, 2, 1);
  expectVector(v + w, vect(4, 4, 4));
  EXPECT_EQ(dot(v, w), 10);
  // The 1 x 3 result is held in a Matrix because a Vector refuses more than one column.
  const Matrix row = v.transpose();
  ASSERT_TRUE(row.isSize(1, 3));
  EXPECT_EQ(row(1, 3), 3);
  EXPECT_EQ((row * w)(1, 1), 10);
  v.insertRow(2, 9);
  expectVector(v, vect(1, 9, 2, 3));
  v.delRow(1);
  expectVector(v, vect(9, 2, 3));
  v *= 2.0;
  expectVector(v, vect(18, 4, 6));

  Matrix& asMatrix = v;
  asMatrix = Matrix(2, 1, 5.0);
  expectVector(v, vect(5, 5));
  asMatrix.create(4, 1, 1.0);
  expectVector(v, vect(1, 1, 1, 1));
}

TEST(VectorDeathTest, MatrixOperationsKeepTheVectorShape) {
  Vector v = vect(1, 2);
  EXPECT_DEATH(v.insertCol(1, 0), "le nombre de colonnes doit etre egal a 1");
}

TEST(Vector, SwapExchangesStorage) {
  Vector a = vect(1, 2);
  // The lengths differ so that the test notices dimensions that do not move together with the
  // storage.
  Vector b = vect(3, 4, 5);
  swap(a, b);
  expectVector(a, vect(3, 4, 5));
  expectVector(b, vect(1, 2));
  Matrix& ma = a;
  Matrix& mb = b;
  swap(ma, mb);
  expectVector(a, vect(1, 2));
}

TEST(Cross, ProductOfThreeComponentVectors) {
  expectVector(cross(vect(1, 0, 0), vect(0, 1, 0)), vect(0, 0, 1));
  // The first 2 x 2 minor has a zero pivot here.
  expectVector(cross(vect(0, 1, 0), vect(1, 0, 0)), vect(0, 0, -1));
  expectVector(cross(vect(1, 2, 3), vect(4, 5, 6), 7), vect(-3, 6, -3));
}

TEST(CrossDeathTest, OtherLengthsAbort) {
  EXPECT_DEATH(cross(vect(1, 0), vect(0, 1)), "cross : vecteurs de dimension 3 attendus");
}

TEST(Angle, UnsignedInThreeDimensionsSignedInTwo) {
  EXPECT_DOUBLE_EQ(angle(vect(1, 0, 0), vect(0, 2, 0)), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(angle(vect(1, 0), vect(0, 1)), std::numbers::pi / 2);
  // In two dimensions the sign is that of u1 v2 - u2 v1, here 0 * 0 - 1 * 1 = -1; in three the
  // angle stays between 0 and pi.
  EXPECT_DOUBLE_EQ(angle(vect(0, 1), vect(1, 0)), -std::numbers::pi / 2);
  EXPECT_NEAR(angle(vect(1, 1), vect(-1, -1)), std::numbers::pi, 1e-7);  // acos is steep at -1
  // Rounding can put the cosine just above 1; it is clamped.
  EXPECT_EQ(angle(vect(0.1, 0.7, 0.3), vect(0.1, 0.7, 0.3) * 3.0), 0.0);
}

TEST(AngleDeathTest, UndefinedOrMismatchedVectorsAbort) {
  EXPECT_DEATH(angle(Vector(), vect(1, 2)), "angle : vecteurs non definis");
  EXPECT_DEATH(angle(vect(1, 2, 3), vect(1, 2)), "angle : vecteurs de tailles differentes");
}

}  // namespace
}  // namespace regdesc
