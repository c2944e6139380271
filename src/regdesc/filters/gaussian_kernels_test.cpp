/*
 * Checks the cached Gaussian tables against values worked out independently, then the caching,
 * locking and text output around them. The tables are process-wide and outlive a single test, so
 * the tests first request the scale they need, by a builder or a point filter, and then read a
 * snapshot from gaussianKernels. Row pointers in a snapshot go stale when their kind is rebuilt,
 * which is why several tests compare pointers to tell a cache hit from a rebuild. Exact float
 * comparisons are used where the test repeats the same operations as the builder, tolerances where
 * the order or precision differs.
 */
#include <regdesc/filters/gaussian_kernels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <regdesc/filters/gaussian_filters.h>
#include <regdesc/testing/temp_folder.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

TEST(InitGauss, SigmaOneFoldsTheTailOntoTheProfile) {
  initGauss(1.0f);
  const GaussianKernels k = gaussianKernels();
  ASSERT_EQ(k.size, 3);
  ASSERT_EQ(k.g_scale, 1.0f);
  // The centre row is g(|dx|) times g(0) = 1: g(1) and g(2) received g(5) and g(4).
  const float* centre = k.table_exp[3];
  EXPECT_EQ(centre[3], 1.0f);
  // The sum is formed in the same order as in the builder and multiplied by g(0) = 1, so exact
  // equality can be expected.
  EXPECT_EQ(centre[4], expf(-0.5f) + expf(-12.5f));
  EXPECT_EQ(centre[5], expf(-2.0f) + expf(-8.0f));
  EXPECT_EQ(centre[6], expf(-4.5f));
  EXPECT_EQ(centre[0], centre[6]);
  // Entries are products of the profile, so the table is its own transpose.
  EXPECT_EQ(k.table_exp[1][2], centre[4] * centre[5]);
  EXPECT_EQ(k.table_exp[2][1], k.table_exp[1][2]);
  // The table is a product of two profiles, so its sum is the square of the profile sum, here
  // about 2.5066^2 = 6.283. The tolerance allows for total being added up in float over 49
  // entries.
  double profileSum = 0;
  for (int c = 0; c < 7; ++c) profileSum += centre[c];
  EXPECT_NEAR(k.total, profileSum * profileSum, 1e-5);
}

TEST(InitGauss, SigmaHalfHasNoFolding) {
  initGauss(0.5f);
  const GaussianKernels k = gaussianKernels();
  // 3 * 0.5 = 1.5 and 5 * 0.5 = 2.5 both round to the even 2, so the profile ends where the table
  // does and nothing is left to fold.
  ASSERT_EQ(k.size, 2);
  const float* centre = k.table_exp[2];
  EXPECT_EQ(centre[2], 1.0f);
  EXPECT_EQ(centre[3], expf(-2.0f));
  EXPECT_EQ(centre[4], expf(-8.0f));
  EXPECT_EQ(k.table_exp[0][0], expf(-8.0f) * expf(-8.0f));
}

TEST(InitGauss, RejectsScalesItCannotBuild) {
  initGauss(1.5f);
  const GaussianKernels before = gaussianKernels();
  // The first four fail the test for a finite positive number, 400 needs half-width 1200, above
  // the limit of 1024, and the square of 1e-30 rounds to 0 in float.
  const float cases[] = {0.0f,
                         -1.0f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         400.0f,
                         1e-30f};
  for (const float sigma : cases) {
    SCOPED_TRACE(sigma);
    testing::internal::CaptureStdout();
    // A derivative builder moves the base table before building its own, so an unchanged base
    // shows that the scale is rejected before either step.
    initGaussXX(sigma);
    const std::string printed = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this is a prefix test; the printed
    // form of the number is left open.
    EXPECT_EQ(printed.rfind("invalid Gaussian kernel scale ", 0), 0u) << printed;
    const GaussianKernels after = gaussianKernels();
    EXPECT_EQ(after.g_scale, before.g_scale);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.table_exp, before.table_exp);
  }
}

TEST(InitGauss, TinyScaleGivesOneTapAndZeroDerivative) {
  // rintf(3 * 0.15) = 0 but rintf(5 * 0.15) = 1: the tail has nothing to fold onto.
  ImageContent img(5, 5, "float", 7.0f);
  testing::internal::CaptureStdout();
  const float smoothed = smoothf(2, 2, &img, 0.15f);
  const float derivative = dXf(2, 2, &img, 0.15f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Half-width 0 leaves the single entry g(0)^2 = 1, so total is 1 and the constant 7 comes back
  // exactly. sum_x is 0 at this size, and the comparison with 0 below would fail on the NaN of a 0
  // / 0.
  EXPECT_EQ(gaussianKernels().size, 0);
  EXPECT_EQ(smoothed, 7.0f);
  EXPECT_EQ(derivative, 0.0f);
}

struct FactorCase {
  const char* name;
  GaussKind kind;
  // s is sigma squared, as in the builders, but in double.
  double (*factor)(double dx, double dy, double s);
};

const FactorCase factor_cases[] = {
    {"x", GaussKind::x, [](double dx, double, double s) { return -dx / s; }},
    {"xx", GaussKind::xx, [](double dx, double, double s) { return dx * dx / (s * s) - 1 / s; }},
    {"xy", GaussKind::xy, [](double dx, double dy, double s) { return dx * dy / (s * s); }},
    {"xxx", GaussKind::xxx,
     [](double dx, double, double s) { return (3 * dx / s - dx * dx * dx / (s * s)) / s; }},
    {"xxy", GaussKind::xxy,
     [](double dx, double dy, double s) { return dy / (s * s) - dx * dx * dy / (s * s * s); }},
    {"xxxx", GaussKind::xxxx,
     [](double dx, double, double s) {
       return 3 / (s * s) - 6 * dx * dx / (s * s * s) + std::pow(dx, 4) / std::pow(s, 4);
     }},
    {"xxxy", GaussKind::xxxy,
     [](double dx, double dy, double s) {
       return std::pow(dx, 3) * dy / std::pow(s, 4) - 3 * dx * dy / (s * s * s);
     }},
    {"xxyy", GaussKind::xxyy,
     [](double dx, double dy, double s) {
       return (1 / s - dx * dx / (s * s)) * (1 / s - dy * dy / (s * s));
     }},
    {"lap", GaussKind::lap,
     [](double dx, double dy, double s) { return dx * dx / (s * s) + dy * dy / (s * s) - 2 / s; }},
};

// Every derivative table is the base table times the polynomial of its partial derivative
// (written here in expanded form, independently of the builders' factored form).
TEST(InitGaussKind, TablesAreBaseTimesDerivativeFactor) {
  const float sigma = 1.3f;
  const double s = static_cast<double>(sigma) * sigma;
  for (const FactorCase& c : factor_cases) {
    SCOPED_TRACE(c.name);
    initGaussKind(c.kind, sigma);
    const GaussianKernels k = gaussianKernels();
    ASSERT_EQ(k.scale(c.kind), sigma);
    // 3 * 1.3 = 3.9 rounds to 4, while the profile reaches 6, so this scale has a folded tail.
    ASSERT_EQ(k.size, 4);
    for (int dy = -k.size; dy <= k.size; ++dy)
      for (int dx = -k.size; dx <= k.size; ++dx) {
        // Taken from the built table rather than from a fresh exponential, because the factors are
        // applied to the folded profile.
        const double base = k.table_exp[dy + k.size][dx + k.size];
        const double expected = c.factor(dx, dy, s) * base;
        // The bound is absolute near 0 and grows with the expected value, since the builder works
        // in float and the test in double.
        EXPECT_NEAR(k.table(c.kind)[dy + k.size][dx + k.size], expected,
                    1e-5 * (1 + std::fabs(expected)))
            << "dy " << dy << " dx " << dx;
      }
  }
}

TEST(InitGaussX, SumXIsTheLeftHalfOfTheCentreRow) {
  initGaussX(2.0f);
  const GaussianKernels k = gaussianKernels();
  // Added in float from left to right like the builder, which makes the exact comparison valid.
  float expected = 0;
  for (int c = 0; c <= k.size; ++c) expected += k.table_exp_x[k.size][c];
  EXPECT_EQ(k.sum_x, expected);
  EXPECT_GT(k.sum_x, 0.0f);
}

TEST(InitGaussXX, SameScaleRebuildsNothing) {
  initGaussXX(2.0f);
  const GaussianKernels first = gaussianKernels();
  initGaussXX(2.0f);
  const GaussianKernels second = gaussianKernels();
  // A rebuild allocates the new table while the old one is still alive, so its row pointers would
  // have another address. Equal pointers therefore prove that the cache was used.
  EXPECT_EQ(second.table_exp_xx, first.table_exp_xx);
  EXPECT_EQ(second.table_exp, first.table_exp);
  EXPECT_EQ(second.xx_scale, 2.0f);
}

TEST(InitGaussXX, OtherKindsKeepTheirScaleWhenTheBaseMoves) {
  ImageContent img(31, 31, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  // Puts the base at a foreign scale first, so dXXf has to bring it back to 2 even if an xx table
  // of that scale is already cached.
  initGauss(5.0f);
  const float alone = dXXf(15, 15, &img, 2.0f);

  initGaussXX(2.0f);
  initGauss(3.0f);
  const GaussianKernels moved = gaussianKernels();
  EXPECT_EQ(moved.size, 9);
  EXPECT_EQ(moved.xx_scale, 2.0f);
  // The cached xx table keeps its own half-width, whatever the base table is now.
  EXPECT_EQ(gaussTableSize(moved.table_exp_xx), 6);
  // The base and its total are at scale 3 here while xx is still cached at 2; the result matches
  // only if the divisor returns to scale 2 as well.
  EXPECT_EQ(dXXf(15, 15, &img, 2.0f), alone);
}

// A stale table handed to the window sum is read with its own half-width, never past
// its end (the sanitizer build checks the reads).
TEST(GaussTableSize, StaleTableIsReadWithinItsBounds) {
  ImageContent img(41, 41, "float", 1.0f);
  initGaussXX(1.0f);
  float** xx = gaussianKernels().table_exp_xx;
  const float before = convolution(20, 20, &img, xx);
  // The base half-width becomes 12 while xx stays 7 x 7. A 25 x 25 window around (20, 20) still
  // fits the 41 x 41 image, so the image bounds would not hide a use of the wrong size.
  initGauss(4.0f);
  EXPECT_EQ(gaussTableSize(xx), 3);
  EXPECT_EQ(convolution(20, 20, &img, xx), before);
}

// Point filters at two scales from several threads: every result is the one computed
// alone, so no thread ever reads a table that another is rebuilding.
TEST(WithGaussKernel, ConcurrentScalesGiveTheSingleThreadedResults) {
  ImageContent img(41, 41, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  // The reference values are computed before any thread starts. The three scales differ, so the
  // threads keep forcing each other to rebuild the base table.
  const float dx1 = dXf(20, 20, &img, 1.0f);
  const float dxx3 = dXXf(20, 20, &img, 3.0f);
  const float s2 = smoothf(20, 20, &img, 2.0f);
  constexpr int rounds = 300;
  // One counter per thread: each writes only its own element, and the vector is read after the
  // joins, so it needs no lock.
  std::vector<int> failures(3, 0);
  auto work = [&](int id) {
    for (int i = 0; i < rounds; ++i) {
      bool ok = true;
      if (id == 0) ok = dXf(20, 20, &img, 1.0f) == dx1;
      if (id == 1) ok = dXXf(20, 20, &img, 3.0f) == dxx3;
      if (id == 2) ok = smoothf(20, 20, &img, 2.0f) == s2;
      if (!ok) ++failures[id];
    }
  };
  std::thread a(work, 0), b(work, 1), c(work, 2);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(failures, std::vector<int>(3, 0));
}

TEST(Write, DumpsTheTableRowByRow) {
  initGauss(0.5f);
  const GaussianKernels k = gaussianKernels();
  const test::TempFolder folder;
  const std::string path = folder.file("gauss_table.txt");
  write(k.table_exp, path.c_str());
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Half-width 2 gives 2 * 2 + 1 = 5 rows, and index 2 is the centre one.
  ASSERT_EQ(lines.size(), 5u);
  std::ostringstream centre;
  for (int c = 0; c < 5; ++c) centre << k.table_exp[2][c] << ' ';
  EXPECT_EQ(lines[2], centre.str());
  // Fixes the text itself: e^-8, e^-2 and 1 with the stream's default six significant digits. The
  // comparison above uses the same formatting on both sides and could not show a change in it.
  EXPECT_EQ(lines[2].substr(0, 22), "0.000335463 0.135335 1");
}

TEST(Write, ReportsAFileItCannotOpen) {
  initGauss(1.0f);
  testing::internal::CaptureStdout();
  // Opening a file for writing does not create missing folders, so the open fails and only the
  // message is left to check.
  write(gaussianKernels().table_exp, "/nonexistent-dir/table.txt");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "not OK\n");
}

}  // namespace
}  // namespace regdesc
