/*
 * Checks both eigen computations on matrices whose results are known in closed form. The inverse
 * square root is taken through its normal path and its three special ones: equal eigenvalues, a
 * too elongated shape and a negative eigenvalue. Outputs start from recognisable values such as 7
 * and 8 where a path must leave them alone.
 */
#include <regdesc/support/eigen_2x2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace regdesc {
namespace {

TEST(GetEigen, RealAndComplexEigenvalues) {
  float l1 = 0;
  float l2 = 0;
  getEigen(2, 0, 0, 1, l1, l2);
  EXPECT_EQ(l1, 2.0f);
  EXPECT_EQ(l2, 1.0f);
  // Trace 4 and determinant 3 give r = sqrt(16 - 12) = 2, hence (4 + 2) / 2 and (4 - 2) / 2.
  getEigen(2, 1, 1, 2, l1, l2);
  EXPECT_EQ(l1, 3.0f);
  EXPECT_EQ(l2, 1.0f);
  // Trace 0 and determinant 1 make the discriminant -4, so the markers come back.
  getEigen(0, 1, -1, 0, l1, l2);  // a rotation
  EXPECT_EQ(l1, 1.0f);
  EXPECT_EQ(l2, 100.0f);
}

TEST(InvSqrRoot, DiagonalMatrix) {
  float a = 4, b = 0, c = 1, l1 = 0, l2 = 0, angle = 0;
  invSqrRoot(a, b, c, l1, l2, angle);
  // The inverse roots of 4 and 1 are 0.5 and 1; dividing both by sqrt(0.5) makes their product 1.
  EXPECT_FLOAT_EQ(l1, std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(l2, std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(a, std::sqrt(0.5f));
  EXPECT_EQ(b, 0.0f);
  EXPECT_FLOAT_EQ(c, std::sqrt(2.0f));
  EXPECT_EQ(angle, std::numbers::pi_v<float> / 2);
}

// The result is the inverse square root of the input scaled to determinant 1.
TEST(InvSqrRoot, GeneralMatrixGivesTheScaledInverseSquareRoot) {
  const float a0 = 5, b0 = 2, c0 = 2;
  float a = a0, b = b0, c = c0, l1 = 0, l2 = 0, angle = 0;
  invSqrRoot(a, b, c, l1, l2, angle);
  EXPECT_NEAR(a * c - b * b, 1.0f, 1e-5f);
  EXPECT_NEAR(l1 * l2, 1.0f, 1e-6f);
  // [a b; b c]^2 is proportional to the inverse of the input.
  const float s11 = a * a + b * b, s12 = a * b + b * c, s22 = b * b + c * c;
  const float det = a0 * c0 - b0 * b0;
  // The scale k is taken from the first entry, and the other two entries must then agree with it.
  // Here det = 6 and the inverse is [2 -2; -2 5] / 6.
  const float k = s11 / (c0 / det);
  EXPECT_NEAR(s12, k * (-b0 / det), 1e-5f);
  EXPECT_NEAR(s22, k * (a0 / det), 1e-5f);
}

TEST(InvSqrRoot, MultipleOfIdentityOnlySetsTheAngle) {
  float a = 3, b = 0, c = 3, l1 = 7, l2 = 8, angle = 1;
  invSqrRoot(a, b, c, l1, l2, angle);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(a, 3.0f);
  EXPECT_EQ(c, 3.0f);
  EXPECT_EQ(l1, 7.0f);
  EXPECT_EQ(l2, 8.0f);
}

TEST(InvSqrRoot, ElongatedShapeIsReplacedByTheFixedOne) {
  // The inverse roots are about 0.032 and 1, a ratio below 0.1, so 3 and 0.33 take their place.
  float a = 1000, b = 0, c = 1, l1 = 0, l2 = 0, angle = 0;
  invSqrRoot(a, b, c, l1, l2, angle);
  EXPECT_EQ(l1, 3.0f);
  EXPECT_EQ(l2, 0.33f);
  EXPECT_FLOAT_EQ(a, 3.0f);
  EXPECT_FLOAT_EQ(c, 0.33f);
}

TEST(InvSqrRoot, IndefiniteMatrixIsReportedAndKept) {
  float a = 1, b = 0, c = -1, l1 = 7, l2 = 8, angle = 0;
  testing::internal::CaptureStdout();
  // The eigenvalues 1 and -1 end the call before l1 and l2 are written, but angle has been set by
  // then.
  invSqrRoot(a, b, c, l1, l2, angle);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "out a 1 b 0 c -1 r 2 cos_2t 1 sin_2t 0\n"
            "errors  l 1 m -1 r 2 cos_t 1 sin_t 0 atan 90\n");
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(c, -1.0f);
  EXPECT_EQ(l1, 7.0f);
  EXPECT_EQ(l2, 8.0f);
}

}  // namespace
}  // namespace regdesc
