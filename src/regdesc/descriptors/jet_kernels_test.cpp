/*
 * Compares the stored kernel tables with closed-form Gaussian derivatives evaluated here. Each
 * case pairs a table with a formula built from factors in x and y times gauss, and one loop checks
 * all 41 x 41 entries of every pair. The remaining tests pin a few literal values and the exact
 * zeros on the axes.
 */
#include <regdesc/descriptors/jet_kernels.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

// The derivative formulas, written independently of the generator: q = sigma^2.
constexpr double q = 400.0 / 9.0;
// G is a product of a function of x and one of y, so a mixed derivative is the two one-dimensional
// factors times this value.
double gauss(double x, double y) { return std::exp(-(x * x + y * y) / (2 * q)); }
double a2(double t) { return t * t / (q * q) - 1 / q; }                     // d2/dt2 factor
double a3(double t) { return -t * t * t / (q * q * q) + 3 * t / (q * q); }  // d3/dt3 factor

struct KernelCase {
  const char* name;
  const double (*table)[jet_kernel_side];
  double (*formula)(double x, double y);
};

const KernelCase kernel_cases[] = {
    {"LX", LX, [](double x, double y) { return -x / q * gauss(x, y); }},
    {"LXX", LXX, [](double x, double y) { return a2(x) * gauss(x, y); }},
    {"LXY", LXY, [](double x, double y) { return (-x / q) * (-y / q) * gauss(x, y); }},
    {"LXXX", LXXX, [](double x, double y) { return a3(x) * gauss(x, y); }},
    {"LXXY", LXXY, [](double x, double y) { return a2(x) * (-y / q) * gauss(x, y); }},
    {"LXXXX", LXXXX,
     [](double x, double y) {
       return (std::pow(x, 4) / std::pow(q, 4) - 6 * x * x / std::pow(q, 3) + 3 / (q * q)) * gauss(x, y);
     }},
    {"LXXXY", LXXXY, [](double x, double y) { return a3(x) * (-y / q) * gauss(x, y); }},
    {"LXXYY", LXXYY, [](double x, double y) { return a2(x) * a2(y) * gauss(x, y); }},
};

TEST(JetKernels, EveryEntryIsItsDerivativeRoundedToAMillionth) {
  for (const KernelCase& c : kernel_cases) {
    SCOPED_TRACE(c.name);
    for (int row = 0; row < jet_kernel_side; ++row) {
      for (int column = 0; column < jet_kernel_side; ++column) {
        // x comes from the column and y from the row, each from -20 to 20; swapping them would
        // compare LXXY with its transpose.
        const double exact = c.formula(column - jet_kernel_centre, row - jet_kernel_centre);
        const double entry = c.table[row][column];
        // Half a rounding step, plus a little room for double error at ties.
        ASSERT_LE(std::fabs(entry - exact), 0.5e-6 + 1e-12) << "row " << row << " column " << column;
        const double units = entry * 1e6;
        // Closeness alone would accept an unrounded entry, so its count of millionths must also be
        // whole. The tolerance is there because decimals such as 0.090756 have no exact binary
        // form.
        ASSERT_NEAR(units, std::round(units), 1e-6) << "row " << row << " column " << column;
      }
    }
  }
}

TEST(JetKernels, ReferenceValues) {
  // x = -7, y = 0: 7 / 44.444 * exp(-49 / 88.889) = 0.1575 * 0.57623, or 0.090756. It is positive
  // because the factor is -x / q.
  EXPECT_EQ(LX[20][13], 0.090756);
  EXPECT_EQ(LX[20][0], 0.004999);
  EXPECT_EQ(LXX[20][20], -0.0225);
  EXPECT_EQ(LXXXX[20][20], 0.001519);
  EXPECT_EQ(LXXYY[20][20], 0.000506);
}

// Where a formula has a factor x or y that is 0, the table holds exactly 0.
TEST(JetKernels, ZeroOnTheAxesOfOddDerivatives) {
  for (int t = 0; t < jet_kernel_side; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(LX[t][jet_kernel_centre], 0.0);     // x = 0
    EXPECT_EQ(LXXX[t][jet_kernel_centre], 0.0);   // x = 0
    EXPECT_EQ(LXY[t][jet_kernel_centre], 0.0);    // x = 0
    EXPECT_EQ(LXY[jet_kernel_centre][t], 0.0);    // y = 0
    EXPECT_EQ(LXXY[jet_kernel_centre][t], 0.0);   // y = 0
    EXPECT_EQ(LXXXY[jet_kernel_centre][t], 0.0);  // y = 0
    EXPECT_EQ(LXXXY[t][jet_kernel_centre], 0.0);  // x = 0
  }
}

}  // namespace
}  // namespace regdesc
