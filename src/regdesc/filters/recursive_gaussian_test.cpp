/*
 * Checks the recursive Gaussian filters from their coefficients up to whole images. Some tests
 * compare responses to constants, ramps, a parabola and impulses with known values; others compare
 * variants that must agree, such as in place against separate output, x against y on a transposed
 * image, point against image filters, and vector levels against plain loops. Coefficient arrays
 * come from the set_ functions and go straight into the horizontal or vertical pass, while the
 * filters take a scale. The point filter tests call initGauss first, because the table size it
 * leaves behind sets their window.
 */
#include <regdesc/filters/recursive_gaussian.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <regdesc/filters/gaussian_kernels.h>
#include <regdesc/testing/test_images.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc::deriche {
namespace {

using Filter = void (*)(ImageContent*, ImageContent*, float);

// The filter names are overloaded for one scale, two scales and a single point, so the cast
// selects the one-scale image form where the context alone would not.
Filter smoothOne() { return static_cast<Filter>(smooth); }
Filter dXOne() { return static_cast<Filter>(dX); }
Filter dYOne() { return static_cast<Filter>(dY); }

// Every sample of img is expected within tolerance of value.
::testing::AssertionResult allNear(const ImageContent& img, float value, float tolerance) {
  // The comparison is negated so that a NaN sample, for which every ordered comparison is false,
  // counts as a failure. A tolerance of 0 demands equality.
  for (unsigned r = 0; r < img.height; ++r)
    for (unsigned c = 0; c < img.width; ++c)
      if (!(std::fabs(img.floatGray[r][c] - value) <= tolerance))
        return ::testing::AssertionFailure()
               << "row " << r << " column " << c << ": " << img.floatGray[r][c];
  return ::testing::AssertionSuccess();
}

TEST(RecursiveSmooth, ConstantIsScaledByTheSameFactorEverywhere) {
  // The expected 5.0015 is 5 times a gain of 1.0003: the smoothing does not sum to exactly 1, and
  // the narrow tolerance pins that gain.
  ImageContent img(20, 24, "float", 5.0f), out(20, 24, "float");
  smooth(&img, &out, 1.0f);
  EXPECT_TRUE(allNear(out, 5.0015f, 1e-4f));
  // The factor does not depend on the line length: a 4 x 4 image runs on start values
  // only, and shorter lines (down to one sample) follow the same constant extension.
  for (const unsigned side : {4u, 3u, 1u}) {
    SCOPED_TRACE(side);
    ImageContent small(side, side, "float", 5.0f), smallOut(side, side, "float");
    smooth(&small, &smallOut, 1.0f);
    EXPECT_TRUE(allNear(smallOut, out.floatGray[10][10], 1e-5f));
  }
}

TEST(RecursiveDX, ConstantAndColumnRamp) {
  ImageContent constant(20, 40, "float", 5.0f), out(20, 40, "float");
  dX(&constant, &out, 1.0f);
  // c np0 norm times the smoothing factor, np0 = 0.0022.
  EXPECT_TRUE(allNear(out, -0.0044f, 1e-4f));

  // On a column ramp the constant leak adds -0.00088 per grey level, so the result
  // drifts with the column: about -1.0236 at column 30.
  ImageContent ramp(20, 61, "float"), rampOut(20, 61, "float");
  // Slope 1 gives about -0.9972 because first derivatives come out negated; at column 30 the leak
  // adds 30 * -0.00088 = -0.0264, which makes -1.0236.
  test::fillImage(ramp, [](int, int c) { return static_cast<float>(c); });
  dX(&ramp, &rampOut, 1.0f);
  EXPECT_NEAR(rampOut.floatGray[10][30], -1.0236f, 2e-4f);
  // The filter is linear, and moving one column along the ramp raises the whole neighbourhood by
  // one grey level. Neighbouring results therefore differ by the response to a constant 1, which
  // is the response to 5 divided by 5.
  const float leak = out.floatGray[10][20] / 5.0f;
  // Columns 8 to 52 of 0 to 60 are compared, leaving 8 samples at both ends, where the constant
  // extension bends the ramp and the step is no longer the leak.
  for (int c = 8; c < 52; ++c)
    EXPECT_NEAR(rampOut.floatGray[10][c + 1] - rampOut.floatGray[10][c], leak, 2e-5f) << c;
}

TEST(RecursiveDXX, ParabolaNearItsVertex) {
  ImageContent img(20, 41, "float"), out(20, 41, "float");
  // The exact second derivative is 2, but the recursive approximation gives 1.918 at this scale.
  // The image does not vary along y, so row 3 must give the same value as row 10 although it lies
  // closer to the border.
  test::fillImage(img, [](int, int c) { return static_cast<float>((c - 20) * (c - 20)); });
  dXX(&img, &out, 1.0f);
  EXPECT_NEAR(out.floatGray[10][20], 1.918f, 2e-3f);
  EXPECT_NEAR(out.floatGray[3][20], 1.918f, 2e-3f);
}

// Impulse responses against the continuous Gaussian and its derivatives: checks every
// coefficient at once. First derivatives come out negated, second derivatives not.
struct ImpulseCase {
  const char* name;
  // Fills an array of coefficient_count floats for the given sigma.
  void (*setCoefficients)(float, float*);
  // Value expected k samples after the impulse, with the sign the filter produces: k / s^2 times
  // the Gaussian is the negated first derivative.
  double (*expected)(double k, double sigma);
};

double gaussian(double k, double sigma) {
  return std::exp(-k * k / (2 * sigma * sigma)) / (std::sqrt(2 * M_PI) * sigma);
}

const ImpulseCase impulse_cases[] = {
    {"smoothing", set_smooth_coefficients, [](double k, double s) { return gaussian(k, s); }},
    {"first derivative", set_derive_coefficients,
     [](double k, double s) { return k / (s * s) * gaussian(k, s); }},
    {"second derivative", set_second_derive_coefficients,
     [](double k, double s) { return (k * k / (s * s * s * s) - 1 / (s * s)) * gaussian(k, s); }},
};

TEST(RecursivePasses, ImpulseResponseFollowsTheGaussian) {
  // With 129 samples the centre has 64 on both sides, so the 20 compared on either side stay 44
  // samples away from the ends, even at sigma 5, where they span four sigmas.
  constexpr int n = 129, centre = 64;
  for (const ImpulseCase& c : impulse_cases) {
    for (const float sigma : {2.0f, 5.0f}) {
      SCOPED_TRACE(std::string(c.name) + " sigma " + std::to_string(sigma));
      float coef[coefficient_count];
      c.setCoefficients(sigma, coef);
      ImageContent impulse(1, n, "float", 0.0f), response(1, n, "float");
      impulse.floatGray[0][centre] = 1.0f;
      // The vertical pass filters along the row, so a one-row image is enough to read the response
      // off the columns.
      vertical(&impulse, &response, coef);
      // Sums two magnitudes because either may vanish: the first derivative is 0 at the centre and
      // the second derivative is 0 at one sigma. The sum keeps the 1 % tolerance above zero for
      // all three cases.
      const double peak = std::fabs(c.expected(0, sigma)) + std::fabs(c.expected(sigma, sigma));
      for (int k = -20; k <= 20; ++k)
        EXPECT_NEAR(response.floatGray[0][centre + k], c.expected(k, sigma), 0.01 * peak)
            << "k " << k;
    }
  }
}

TEST(RecursivePasses, InPlaceEqualsSeparateOutput) {
  float coef[coefficient_count];
  set_derive_coefficients(1.5f, coef);
  for (auto pass : {horizontal, vertical}) {
    ImageContent img(11, 13, "float"), out(11, 13, "float");
    test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
    // The separate output has to come first, since the in-place call overwrites the input both
    // runs share.
    pass(&img, &out, coef);
    pass(&img, &img, coef);
    EXPECT_TRUE(test::sameImages(img, out));
  }
}

TEST(RecursiveFilters, InPlaceEqualsSeparateOutput) {
  const Filter filters[] = {smoothOne(), dXOne(), dYOne(), dXX, dYY, dXY, dXX_YY};
  for (const Filter f : filters) {
    ImageContent img(11, 13, "float"), out(11, 13, "float");
    test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
    f(&img, &out, 2.0f);
    f(&img, &img, 2.0f);
    EXPECT_TRUE(test::sameImages(img, out));
  }
}

// The y filters run the same passes as their x partners with the axes swapped, so on
// the transposed image they give the transposed result to the last bit.
TEST(RecursiveFilters, YFilterOnTransposeIsTransposedXFilter) {
  struct Pair {
    const char* name;
    Filter x, y;
  };
  // dXX_YY is its own partner, because swapping the axes only exchanges its two terms.
  const Pair pairs[] = {
      {"dX/dY", dXOne(), dYOne()}, {"dXX/dYY", dXX, dYY}, {"dXX_YY", dXX_YY, dXX_YY}};
  ImageContent img(14, 17, "float"), transposed(17, 14, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  test::transpose(img, transposed);
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.name);
    ImageContent x(14, 17, "float"), y(17, 14, "float"), yBack(14, 17, "float");
    p.x(&img, &x, 1.7f);
    p.y(&transposed, &y, 1.7f);
    test::transpose(y, yBack);
    EXPECT_TRUE(test::sameImages(x, yBack));
  }
}

TEST(RecursiveFilters, SymmetricFiltersAgreeOnTheTransposeUpToRounding) {
  ImageContent img(14, 17, "float"), transposed(17, 14, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  test::transpose(img, transposed);
  // These filters work along both axes, so transposing the image exchanges the roles of the two
  // directions. The rounding then differs, and the comparison uses a tolerance instead of
  // equality.
  for (const Filter f : {smoothOne(), dXY}) {
    ImageContent a(14, 17, "float"), b(17, 14, "float"), bBack(14, 17, "float");
    f(&img, &a, 1.7f);
    f(&transposed, &b, 1.7f);
    test::transpose(b, bBack);
    EXPECT_TRUE(test::nearImages(a, bBack, 1e-3f));
  }
  // Two scales: dY(transposed, a, b) is the transposed dX(img, b, a).
  ImageContent a(14, 17, "float"), b(17, 14, "float"), bBack(14, 17, "float");
  // The scales are given as x, then y. Transposing swaps the axes, so 1.2 has to follow x into the
  // y position of the dY call.
  dX(&img, &a, 1.2f, 2.5f);
  dY(&transposed, &b, 2.5f, 1.2f);
  test::transpose(b, bBack);
  EXPECT_TRUE(test::nearImages(a, bBack, 1e-3f));
}

TEST(RecursiveDXX_YY, IsDXXPlusDYY) {
  ImageContent img(18, 21, "float"), xx(18, 21, "float"), yy(18, 21, "float"), lap(18, 21, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  dXX(&img, &xx, 1.5f);
  dYY(&img, &yy, 1.5f);
  dXX_YY(&img, &lap, 1.5f);
  // Indexing all samples through row 0 relies on the rows lying one after another in memory. The
  // tolerance allows for the sum being rounded differently inside dXX_YY.
  for (unsigned i = 0; i < lap.size; ++i)
    EXPECT_NEAR(lap.floatGray[0][i], xx.floatGray[0][i] + yy.floatGray[0][i], 1e-3f) << i;
}

TEST(RecursiveSmooth, TwoEqualScalesAreOneScale) {
  ImageContent img(12, 15, "float"), one(12, 15, "float"), two(12, 15, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  smooth(&img, &one, 2.3f);
  smooth(&img, &two, 2.3f, 2.3f);
  EXPECT_TRUE(test::sameImages(one, two));
  // Different scales act on their own axis: a function of x only ignores sigmaY.
  ImageContent ramp(12, 15, "float"), a(12, 15, "float"), b(12, 15, "float");
  // The image is constant along y, so the y scale can only enter through the smoothing gain for a
  // constant, which is close to 1; the tolerance covers that difference.
  test::fillImage(ramp, [](int, int c) { return static_cast<float>(c % 5); });
  smooth(&ramp, &a, 1.0f, 3.0f);
  smooth(&ramp, &b, 1.0f, 0.7f);
  EXPECT_TRUE(test::nearImages(a, b, 2e-3f));
}

TEST(RecursiveFilters, InvalidScaleCopiesOrZeroes) {
  // The output starts at -1, so a call that returned without writing would fail both the copy and
  // the zero comparison.
  ImageContent img(6, 7, "float"), out(6, 7, "float", -1.0f);
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  testing::internal::CaptureStdout();
  smooth(&img, &out, 0.0f);
  EXPECT_TRUE(test::sameImages(img, out));
  dX(&img, &out, -1.0f);
  EXPECT_TRUE(allNear(out, 0.0f, 0.0f));
  // One valid and one invalid scale: the x pass still runs and the y pass is skipped with a
  // message. The result stays in out until the comparison with xOnly below.
  smooth(&img, &out, 1.0f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "smooth: invalid scale 0\ndX: invalid scale -1\nsmooth: invalid scale nan\n");
  // Smoothed along x only.
  ImageContent xOnly(6, 7, "float");
  float coef[coefficient_count];
  set_smooth_coefficients(1.0f, coef);
  vertical(&img, &xOnly, coef);
  EXPECT_TRUE(test::sameImages(out, xOnly));
}

TEST(RecursiveCoefficients, TinyScaleFallsBackInsteadOfOverflowing) {
  float coef[coefficient_count];
  // The scale 1e-39 is positive, so a plain sign check accepts it, yet its reciprocal 1e39 exceeds
  // the largest float, about 3.4e38. Derivatives fall back to all zeros and smoothing to unit np0
  // and norm, matching the zeroed and copied images for invalid scales.
  set_derive_coefficients(1e-39f, coef);
  for (int i = 0; i < coefficient_count; ++i) EXPECT_EQ(coef[i], 0.0f) << i;
  set_smooth_coefficients(1e-39f, coef);
  EXPECT_EQ(coef[np0], 1.0f);
  EXPECT_EQ(coef[norm], 1.0f);
}

TEST(RecursiveFilters, MismatchedImagesAreReported) {
  // Both images hold 42 samples, so comparing sample counts alone would miss the mismatch. The
  // fill of 2 shows afterwards that out was left unchanged.
  ImageContent in(6, 7, "float", 1.0f), out(7, 6, "float", 2.0f);
  testing::internal::CaptureStdout();
  dXX(&in, &out, 1.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "dXX: needs two float images of the same size\n");
  EXPECT_TRUE(allNear(out, 2.0f, 0.0f));
}

// The point filters run the image filter on the window of half-width `size` of the
// sampled tables; the window's centre is the result.
TEST(RecursivePointFilters, FilterTheWindowOfTheTableSize) {
  initGauss(2.0f);  // size 6: a 13 x 13 window
  ImageContent img(30, 40, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  struct Case {
    const char* name;
    float (*point)(int, int, ImageContent*, float);
    Filter image;
  };
  const Case cases[] = {
      {"smooth", static_cast<float (*)(int, int, ImageContent*, float)>(smooth), smoothOne()},
      {"dX", static_cast<float (*)(int, int, ImageContent*, float)>(dX), dXOne()},
      {"dY", static_cast<float (*)(int, int, ImageContent*, float)>(dY), dYOne()},
      {"dXX", static_cast<float (*)(int, int, ImageContent*, float)>(dXX), dXX},
      {"dYY", static_cast<float (*)(int, int, ImageContent*, float)>(dYY), dYY},
      {"dXY", static_cast<float (*)(int, int, ImageContent*, float)>(dXY), dXY},
  };
  // The window covers columns 19 to 31 and rows 3 to 15, entirely inside the 30 x 40 image, so no
  // edge replication takes part here.
  const int x = 25, y = 9;
  ImageContent window(13, 13, "float"), filtered(13, 13, "float");
  test::fillImage(window, [&](int r, int c) { return img.floatGray[y - 6 + r][x - 6 + c]; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scale 1.5 differs from the 2.0 given to initGauss: the tables determine the window size,
    // while the filter itself uses the scale passed in.
    c.image(&window, &filtered, 1.5f);
    EXPECT_EQ(c.point(x, y, &img, 1.5f), filtered.floatGray[6][6]);
  }
}

TEST(RecursivePointFilters, WindowLeavingTheImageReplicatesItsEdge) {
  initGauss(1.0f);  // size 3
  ImageContent img(10, 10, "float", 5.0f);
  const float inside = smooth(5, 5, &img, 1.0f);
  EXPECT_NEAR(inside, 5.0015f, 1e-4f);
  EXPECT_EQ(smooth(0, 0, &img, 1.0f), inside);
  // This window lies wholly outside the image, so all its samples are replicated edges. The large
  // y still leaves room for adding the half-width 3 within an int.
  EXPECT_EQ(smooth(-50, 2000000000, &img, 1.0f), inside);
  ImageContent empty;
  EXPECT_EQ(dX(0, 0, &empty, 1.0f), 0.0f);
}


using test::ScopedSimdLevel;

// Sizes that leave every kind of vector tail (the passes take 64, 32, 16, 8, 4 and 1
// lines at a time) and lines down to one sample.
struct SizeCase {
  unsigned rows, columns;
};
const SizeCase size_cases[] = {{1, 1}, {1, 70}, {70, 1}, {5, 3}, {37, 53}, {64, 64}, {131, 97}};

// Every filter built from the passes gives the plain loops' bits at every vector level.
TEST(RecursivePasses, EveryVectorLevelGivesThePlainBits) {
  using test::fillImage;
  using test::pattern;
  const Filter filters[] = {smoothOne(), dXOne(), dYOne(), dXX, dYY, dXY};
  for (const SizeCase& size : size_cases) {
    SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns));
    ImageContent in(size.rows, size.columns, "float");
    fillImage(in, pattern);
    for (const Filter filter : filters) {
      ImageContent expected(size.rows, size.columns, "float");
      {
        // The inner block ends this cap before the loop sets its own, so the reference comes from
        // the plain loops and the caps do not nest.
        ScopedSimdLevel cap(SimdLevel::plain);
        filter(&in, &expected, 2.3f);
      }
      // Stops at the level the processor supports; higher ones could not run here.
      for (int l = 1; l <= static_cast<int>(processorSimdLevel()); ++l) {
        ScopedSimdLevel cap(static_cast<SimdLevel>(l));
        ImageContent got(size.rows, size.columns, "float");
        filter(&in, &got, 2.3f);
        EXPECT_TRUE(test::sameImages(expected, got)) << "level " << l;
        // The in-place run gets its own image, because in must stay intact for the remaining
        // levels and filters.
        ImageContent inPlace(&in);
        filter(&inPlace, &inPlace, 2.3f);
        EXPECT_TRUE(test::sameImages(expected, inPlace)) << "in place, level " << l;
      }
    }
  }
}

// The column-by-column smoothing holds exactly smooth's samples, at every level and with
// the output over the input.
TEST(SmoothTransposed, HoldsSmoothsSamplesColumnByColumn) {
  for (const SizeCase& size : size_cases) {
    SCOPED_TRACE(std::to_string(size.rows) + " x " + std::to_string(size.columns));
    ImageContent in(size.rows, size.columns, "float");
    test::fillImage(in, test::pattern);
    for (const float sigma : {0.8f, 3.7f}) {
      ImageContent expected(size.rows, size.columns, "float");
      smooth(&in, &expected, sigma);
      for (int l = 0; l <= static_cast<int>(processorSimdLevel()); ++l) {
        ScopedSimdLevel cap(static_cast<SimdLevel>(l));
        // Refilled for each level, since the call below writes its result over its input.
        std::vector<float> plane(in.floatGray[0], in.floatGray[0] + in.size);
        std::vector<float> work(in.size);
        // The input is read row by row and the output is stored column by column in the same
        // buffer. In the 5 x 3 case, row 4 column 1 is read from index 4 * 3 + 1 = 13 and ends up
        // at 1 * 5 + 4 = 9.
        smoothTransposed(plane.data(), static_cast<int>(size.columns), static_cast<int>(size.rows),
                         sigma, work.data(), plane.data());
        for (unsigned r = 0; r < size.rows; ++r)
          for (unsigned c = 0; c < size.columns; ++c)
            ASSERT_EQ(expected.floatGray[r][c], plane[c * size.rows + r])
                << "sigma " << sigma << " level " << l << " row " << r << " column " << c;
      }
    }
  }
}

}  // namespace
}  // namespace regdesc::deriche
