/*
 * Checks the two-dimensional filters from three sides: against the line passes run by hand,
 * against the same filter on a transposed image, and against values worked out on constants, ramps
 * and products. Inputs are filled by a function of row and column, and sizes are given as rows,
 * then columns. An output for a transposed input therefore needs the swapped size, because a
 * filter given mismatched images leaves its output untouched.
 */
#include <regdesc/filters/fixed_kernel_filters.h>

#include <gtest/gtest.h>

#include <regdesc/filters/fixed_kernel_passes.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

using Filter = void (*)(ImageContent*, ImageContent*);

// The five taps sum to 2 * 0.0545 + 2 * 0.2442 + 0.4026 = 1, and replication moves outside weights
// to the end sample without losing them, so borders keep the constant too.
TEST(Smooth5, ConstantStaysConstantBordersIncluded) {
  ImageContent img(9, 12, "float", 37.0f), out(9, 12, "float");
  smooth5(&img, &out);
  for (unsigned i = 0; i < out.size; ++i)
    EXPECT_NEAR(out.floatGray[0][i], 37.0f, 37.0f * 1e-6f) << i;
}

TEST(Smooth5, IsHorizontalThenVerticalPass) {
  ImageContent img(9, 12, "float"), tmp(9, 12, "float"), expected(9, 12, "float"),
      out(9, 12, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  HorConv5(&img, &tmp);
  VerConv5(&tmp, &expected);
  smooth5(&img, &out);
  EXPECT_TRUE(test::sameImages(out, expected));
}

TEST(DX4, ColumnRampGivesTheSumOfTapsTimesOffsets) {
  ImageContent img(8, 10, "float"), out(8, 10, "float");
  test::fillImage(img, [](int, int c) { return static_cast<float>(c); });
  // Taps reach from c - 1 to c + 2, so with 10 columns only c = 1 .. 7 have them inside; at c = 0
  // replication lowers the result to 0.262 + 2 * 0.1013 = 0.4646.
  dX4(&img, &out);
  // 0.1013 + 0.262 + 2 * 0.1013; the vertical pass keeps a function of x unchanged.
  for (int r = 0; r < 8; ++r)
    for (int c = 1; c <= 7; ++c) EXPECT_NEAR(out.floatGray[r][c], 0.5659f, 1e-5f) << r << "," << c;
}

// Each y filter on the transposed image is the transposed x filter, to the last bit:
// the two run the same passes along swapped axes.
struct PartnerCase {
  const char* name;
  Filter x;
  Filter y;
};

// dXY7 has no place here: its x and y kernels differ at offsets -1 and 1, so a transpose would not
// reproduce it exactly.
const PartnerCase partner_cases[] = {{"dX4/dY4", dX4, dY4},
                                     {"dX6/dY6", dX6, dY6},
                                     {"dXX7/dYY7", dXX7, dYY7},
                                     {"dXX9/dYY9", dXX9, dYY9}};

TEST(FixedFilters, YFilterOnTransposeIsTransposedXFilter) {
  ImageContent img(16, 19, "float"), transposed(19, 16, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  test::transpose(img, transposed);
  for (const PartnerCase& p : partner_cases) {
    SCOPED_TRACE(p.name);
    ImageContent x(16, 19, "float"), y(19, 16, "float"), yBack(16, 19, "float");
    p.x(&img, &x);
    p.y(&transposed, &y);
    test::transpose(y, yBack);
    EXPECT_TRUE(test::sameImages(x, yBack));
  }
}

// Both runs go horizontal first, so on the transposed image the axes are smoothed in the opposite
// order. The float temporary then rounds differently, hence a tolerance instead of equality.
TEST(FixedFilters, SmoothingIsSymmetricUpToRounding) {
  ImageContent img(16, 19, "float"), transposed(19, 16, "float");
  test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
  test::transpose(img, transposed);
  for (const Filter f : {smooth3, smooth5, smooth9, smoothSqrt}) {
    ImageContent a(16, 19, "float"), b(19, 16, "float"), bBack(16, 19, "float");
    f(&img, &a);
    f(&transposed, &b);
    test::transpose(b, bBack);
    EXPECT_TRUE(test::nearImages(a, bBack, 1e-4f));
  }
}

TEST(DXY7, TwoPixelZeroFrameAndSameAsDXY9) {
  ImageContent img(13, 14, "float"), out7(13, 14, "float"), out9(13, 14, "float");
  test::fillImage(img,
                  [](int r, int c) { return static_cast<float>(r * c) + test::pattern(r, c); });
  dXY7(&img, &out7);
  dXY9(&img, &out9);
  EXPECT_TRUE(test::sameImages(out7, out9));
  for (int r = 0; r < 13; ++r)
    for (int c = 0; c < 14; ++c) {
      // The vertical pass zeroes rows 0, 1, 11 and 12, which stay zero through the horizontal
      // pass; that one zeroes columns 0, 1, 12 and 13.
      const bool frame = r < 2 || r >= 11 || c < 2 || c >= 12;
      if (frame) {
        EXPECT_EQ(out7.floatGray[r][c], 0.0f) << r << "," << c;
      }
    }
  EXPECT_NE(out7.floatGray[6][6], 0.0f);
}

TEST(DXY7, ProductImageGivesPositiveMixedDerivative) {
  ImageContent img(15, 15, "float"), out(15, 15, "float");
  test::fillImage(img, [](int r, int c) { return static_cast<float>((r - 7) * (c - 7)); });
  dXY7(&img, &out);
  // Product of the two first-derivative gains on a ramp: 0.8376 (y) times 0.8468 (x).
  EXPECT_NEAR(out.floatGray[7][7], 0.8376f * 0.8468f, 1e-4f);
}

TEST(FixedFilters, InPlaceEqualsSeparateOutput) {
  for (const Filter f : {smooth3, smooth5, smooth9, smoothSqrt, dX4, dY4, dX6, dY6, dXX7, dYY7,
                         dXX9, dYY9, dXY7, dXY9}) {
    ImageContent img(12, 14, "float"), out(12, 14, "float");
    test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
    f(&img, &out);
    // Must come after the separate run, since it overwrites the input.
    f(&img, &img);
    EXPECT_TRUE(test::sameImages(img, out));
  }
}

TEST(FixedFilters, TinyImagesStayDefined) {
  // Shorter than every span: smoothing copies, derivatives give zeros.
  ImageContent img(2, 2, "float"), out(2, 2, "float", 99.0f);
  test::fillImage(img, [](int r, int c) { return static_cast<float>(r * 2 + c + 1); });
  smooth9(&img, &out);
  EXPECT_TRUE(test::sameImages(img, out));
  // The horizontal pass writes zeros and the vertical smoothing copies them; the 99 fill would
  // expose an unwritten sample.
  dXX9(&img, &out);
  for (unsigned i = 0; i < out.size; ++i) EXPECT_EQ(out.floatGray[0][i], 0.0f);
  ImageContent empty(0, 0, "float"), emptyOut(0, 0, "float");
  smooth5(&empty, &emptyOut);  // nothing to do, nothing read
}

}  // namespace
}  // namespace regdesc
