#include <regdesc/filters/gaussian_filters.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include <regdesc/filters/gaussian_kernels.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

using PointFilter = float (*)(int, int, ImageContent*, float);

TEST(Smoothf, ConstantInsideAndZeroWhereTheWindowLeaves) {
  ImageContent img(12, 15, "float", 42.0f);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 15; ++x) {
      const bool inside = x >= 3 && y >= 3 && x + 3 < 15 && y + 3 < 12;
      if (inside)
        EXPECT_NEAR(smoothf(x, y, &img, 1.0f), 42.0f, 42.0f * 1e-6f) << x << "," << y;
      else
        EXPECT_EQ(smoothf(x, y, &img, 1.0f), 0.0f) << x << "," << y;
    }
  // Far outside, negative and huge positions alike.
  EXPECT_EQ(smoothf(-100, 5, &img, 1.0f), 0.0f);
  EXPECT_EQ(dXf(5, 2147483647, &img, 1.0f), 0.0f);
}

TEST(DXf, ColumnRampAtSigmaOne) {
  ImageContent img(11, 11, "float");
  test::fillImage(img, [](int, int c) { return static_cast<float>(c); });
  // Correlation without flipping: the first derivative comes out negative.
  EXPECT_NEAR(dXf(5, 5, &img, 1.0f), -1.0938f, 1e-4f);
  EXPECT_NEAR(smoothf(5, 5, &img, 1.0f), 5.0f, 1e-5f);
  EXPECT_NEAR(smoothf(4, 6, &img, 1.0f), 4.0f, 1e-5f);
  EXPECT_NEAR(dYf(5, 5, &img, 1.0f), 0.0f, 1e-6f);
}

TEST(DXXf, ParabolaAtSigmaOne) {
  ImageContent img(11, 11, "float");
  test::fillImage(img, [](int, int c) { return static_cast<float>((c - 5) * (c - 5)); });
  EXPECT_NEAR(dXXf(5, 5, &img, 1.0f), 1.937f, 1e-3f);
  // The folded profile is not exactly second-moment free, so dYYf is small but not 0.
  const float yy = dYYf(5, 5, &img, 1.0f);
  EXPECT_LT(std::fabs(yy), 0.01f);
  EXPECT_NEAR(dXX_YYf(5, 5, &img, 1.0f), dXXf(5, 5, &img, 1.0f) + yy, 1e-5f);
}

TEST(DXYf, ZeroOnImagesOfOneVariable) {
  ImageContent img(15, 15, "float");
  test::fillImage(img, [](int, int c) { return std::sin(0.7f * static_cast<float>(c)) * 50.0f; });
  EXPECT_NEAR(dXYf(7, 7, &img, 1.5f), 0.0f, 1e-4f);
  EXPECT_NEAR(dXXYf(7, 7, &img, 1.5f), 0.0f, 1e-4f);
  EXPECT_NEAR(dXXXYf(7, 7, &img, 1.5f), 0.0f, 1e-4f);
}

// Each filter on a polynomial image whose derivative of its order is a known constant
// at the centre: odd orders come out negated, and no filter mixes up x and y. The
// truncated, folded kernels only roughly reach the continuous value at higher orders
// (dXXXXf of x^4 gives about 5.7 instead of 24 at sigma 2), so only the sign and the
// order of magnitude are checked; a filter on the wrong axis gives nearly 0.
struct PolynomialCase {
  const char* name;
  PointFilter filter;
  float (*image)(float x, float y);  // x, y relative to the centre
  float derivative;
};

const PolynomialCase polynomial_cases[] = {
    {"dXf", dXf, [](float x, float) { return 3 * x; }, -3},
    {"dYf", dYf, [](float, float y) { return 3 * y; }, -3},
    {"dXXf", dXXf, [](float x, float) { return x * x; }, 2},
    {"dYYf", dYYf, [](float, float y) { return y * y; }, 2},
    {"dXYf", dXYf, [](float x, float y) { return x * y; }, 1},
    {"dXXXf", dXXXf, [](float x, float) { return x * x * x; }, -6},
    {"dYYYf", dYYYf, [](float, float y) { return y * y * y; }, -6},
    {"dXXYf", dXXYf, [](float x, float y) { return x * x * y; }, -2},
    {"dXYYf", dXYYf, [](float x, float y) { return x * y * y; }, -2},
    {"dXXXXf", dXXXXf, [](float x, float) { return x * x * x * x; }, 24},
    {"dYYYYf", dYYYYf, [](float, float y) { return y * y * y * y; }, 24},
    {"dXXXYf", dXXXYf, [](float x, float y) { return x * x * x * y; }, 6},
    {"dXYYYf", dXYYYf, [](float x, float y) { return x * y * y * y; }, 6},
    {"dXXYYf", dXXYYf, [](float x, float y) { return x * x * y * y; }, 4},
    {"dXX_YYf", dXX_YYf, [](float x, float y) { return x * x + 2 * y * y; }, 6},
};

TEST(PointFilters, PolynomialDerivativesAtTheCentre) {
  constexpr int centre = 12;
  ImageContent img(2 * centre + 1, 2 * centre + 1, "float");
  for (const PolynomialCase& c : polynomial_cases) {
    SCOPED_TRACE(c.name);
    test::fillImage(img, [&](int r, int col) {
      return c.image(static_cast<float>(col - centre), static_cast<float>(r - centre));
    });
    const float ratio = c.filter(centre, centre, &img, 2.0f) / c.derivative;
    EXPECT_GT(ratio, 0.2f);
    EXPECT_LT(ratio, 1.2f);
  }
}

// A y filter at (x, y) equals its x partner at (y, x) on the transposed image.
struct PartnerCase {
  const char* name;
  PointFilter yFilter;
  PointFilter xFilter;
};

const PartnerCase partner_cases[] = {
    {"dYf", dYf, dXf},       {"dYYf", dYYf, dXXf},          {"dYYYf", dYYYf, dXXXf},
    {"dXYYf", dXYYf, dXXYf}, {"dYYYYf", dYYYYf, dXXXXf},    {"dXYYYf", dXYYYf, dXXXYf},
    {"dXYf", dXYf, dXYf},    {"dXX_YYf", dXX_YYf, dXX_YYf}, {"smoothf", smoothf, smoothf},
};

TEST(PointFilters, YFilterIsXPartnerOnTransposedImage) {
  ImageContent img(21, 25, "float"), transposed(25, 21, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  test::transpose(img, transposed);
  for (const PartnerCase& c : partner_cases) {
    SCOPED_TRACE(c.name);
    const float y = c.yFilter(13, 9, &img, 1.5f);
    const float x = c.xFilter(9, 13, &transposed, 1.5f);
    EXPECT_NEAR(y, x, 1e-4f * (1 + std::fabs(x)));
  }
}

TEST(PointFilters, InvalidScaleGivesZeroAndAMessage) {
  ImageContent img(11, 11, "float", 3.0f);
  testing::internal::CaptureStdout();
  EXPECT_EQ(smoothf(5, 5, &img, 0.0f), 0.0f);
  EXPECT_EQ(dXXf(5, 5, &img, -2.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "invalid Gaussian kernel scale 0\ninvalid Gaussian kernel scale -2\n");
}

TEST(Convolution, WrongImagesGiveZero) {
  initGauss(1.0f);
  float** T = gaussianKernels().table_exp;
  ImageContent bytes(11, 11, "uchar", 9.0f), empty;
  EXPECT_EQ(convolution(5, 5, &bytes, T), 0.0f);
  EXPECT_EQ(convolution(0, 0, &empty, T), 0.0f);
  EXPECT_EQ(inv_convolution(5, 5, nullptr, T), 0.0f);
  ImageContent img(11, 11, "float", 1.0f);
  EXPECT_EQ(convolution(5, 5, &img, nullptr), 0.0f);
  EXPECT_EQ(convolution(5, 5, &img, T), gaussianKernels().total);
}

// The 3 x 3 case worked by hand: both half-widths clamp to 1, weights e^(-(k^2+i^2)/2).
TEST(SmoothTwoScales, ClampsHalfWidthsToTheImage) {
  ImageContent img(3, 3, "float");
  test::fillImage(img, [](int r, int c) { return static_cast<float>(3 * r + c); });
  const double e1 = std::exp(-0.5), e2 = std::exp(-1.0);
  double weighted = 0, weights = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const int far = (r != 1) + (c != 1);
      const double w = far == 0 ? 1 : far == 1 ? e1 : e2;
      weighted += w * (3 * r + c);
      weights += w;
    }
  EXPECT_NEAR(smooth(1, 1, &img, 1.0f, 1.0f), weighted / weights, 1e-5);
  // The weights are symmetric about the centre, so the ramp averages to its centre value.
  EXPECT_NEAR(smooth(1, 1, &img, 1.0f, 1.0f), 4.0f, 1e-5f);
}

TEST(SmoothTwoScales, AnisotropicWeights) {
  ImageContent img(21, 21, "float");
  // A vertical step: a narrow x scale sees little of it, a wide one more.
  test::fillImage(img, [](int, int c) { return c > 10 ? 100.0f : 0.0f; });
  const float narrow = smooth(10, 10, &img, 0.5f, 3.0f);
  const float wide = smooth(10, 10, &img, 3.0f, 0.5f);
  // sx = 0.5: half-width 2, weights 1, e^-2, e^-8 along x; the y weights cancel out.
  const double e2 = std::exp(-2.0), e8 = std::exp(-8.0);
  EXPECT_NEAR(narrow, 100 * (e2 + e8) / (1 + 2 * e2 + 2 * e8), 1e-3);
  EXPECT_GT(wide, 30.0f);
  EXPECT_LT(wide, 50.0f);
}

TEST(SmoothTwoScales, WindowLeavingTheImageOrBadScaleGivesZero) {
  ImageContent img(21, 21, "float", 5.0f);
  EXPECT_EQ(smooth(1, 10, &img, 1.0f, 1.0f), 0.0f);
  EXPECT_EQ(smooth(10, 19, &img, 1.0f, 1.0f), 0.0f);
  EXPECT_NEAR(smooth(10, 10, &img, 1e30f, 1.0f), 5.0f, 1e-4f);  // clamped to the image
  testing::internal::CaptureStdout();
  EXPECT_EQ(smooth(10, 10, &img, 0.0f, 1.0f), 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "smooth: invalid scales 0 1\n");
}

// An image without rows or columns: the message, then exit status 1 (a failure must not
// end as a success).
TEST(SmoothTwoScalesDeathTest, EmptyImagePrintsAndExitsWithOne) {
  ImageContent empty, noRows(0, 5, "float"), noColumns(5, 0, "float");
  ImageContent* const cases[] = {&empty, &noRows, &noColumns, nullptr};
  for (ImageContent* img : cases) {
    // The message goes to standard output; route it to standard error to match it.
    EXPECT_EXIT(
        {
          std::cout.rdbuf(std::cerr.rdbuf());
          smooth(0, 0, img, 1.0f, 1.0f);
        },
        testing::ExitedWithCode(1), "^smoothing scale bigger than image\n$");
  }
}

// Where smooth ends the process, trySmooth prints the same line, gives 0 and returns
// false; elsewhere it gives smooth's value and returns true.
TEST(TrySmooth, EmptyImageReturnsFalse) {
  ImageContent empty, noRows(0, 5, "float"), noColumns(5, 0, "float");
  ImageContent* const cases[] = {&empty, &noRows, &noColumns, nullptr};
  for (ImageContent* img : cases) {
    float value = -1.0f;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(trySmooth(0, 0, img, 1.0f, 1.0f, value));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "smoothing scale bigger than image\n");
    EXPECT_EQ(value, 0.0f);
  }
  ImageContent img(9, 9, "float");
  test::fillImage(img, test::pattern);
  float value = -1.0f;
  EXPECT_TRUE(trySmooth(4, 4, &img, 1.0f, 0.7f, value));
  EXPECT_EQ(value, smooth(4, 4, &img, 1.0f, 0.7f));
  EXPECT_NE(value, 0.0f);
  EXPECT_TRUE(trySmooth(0, 4, &img, 1.0f, 0.7f, value));  // window leaves the image
  EXPECT_EQ(value, 0.0f);
}

TEST(DrawGauss, DrawsTheLaplacianAroundGrey128) {
  ImageContent img(15, 15, "float", 0.0f);
  drawGauss(&img, 7, 7, 1.0f);
  // The centre -2 / s is the largest magnitude, drawn at 128 - 127.
  EXPECT_EQ(img.floatGray[7][7], 1.0f);
  EXPECT_EQ(img.floatGray[7][8], img.floatGray[8][7]);
  EXPECT_EQ(img.floatGray[3][7], 0.0f);  // outside the 7 x 7 kernel
  EXPECT_NE(img.floatGray[4][7], 0.0f);
  float largest = 0;
  for (int r = 4; r <= 10; ++r)
    for (int c = 4; c <= 10; ++c)
      largest = std::max(largest, std::fabs(img.floatGray[r][c] - 128.0f));
  EXPECT_EQ(largest, 127.0f);
}

TEST(DrawGauss, DrawsNothingWhereTheKernelDoesNotFit) {
  ImageContent img(15, 15, "float", 9.0f);
  drawGauss(&img, 2, 7, 1.0f);
  drawGauss(&img, 7, 12, 1.0f);
  for (unsigned i = 0; i < img.size; ++i) ASSERT_EQ(img.floatGray[0][i], 9.0f);
}

}  // namespace
}  // namespace regdesc
