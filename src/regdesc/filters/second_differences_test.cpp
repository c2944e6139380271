/*
 * Checks the second differences on squared indices, whose interior result is constant, and on
 * images with no interior. It then compares in-place with separate output and the combined filter
 * with the sum of its parts. The case table drives the first two tests.
 */
#include <regdesc/filters/second_differences.h>

#include <gtest/gtest.h>

#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

using Filter = void (*)(ImageContent*, ImageContent*);

struct DifferenceCase {
  const char* name;
  Filter filter;
  bool alongX;
  int frame;
  // For step s, (c - s)^2 - 2 c^2 + (c + s)^2 = 2 s^2, which gives 2 at distance 1 and 8 at
  // distance 2.
  float inside;  // on the squared index along the filter's axis
};

const DifferenceCase difference_cases[] = {
    {"dXX3", dXX3, true, 1, 2.0f},
    {"dYY3", dYY3, false, 1, 2.0f},
    {"dXX5", dXX5, true, 2, 8.0f},
    {"dYY5", dYY5, false, 2, 8.0f},
};

TEST(SecondDifferences, SquaredIndexInsideZeroFrame) {
  for (const DifferenceCase& d : difference_cases) {
    SCOPED_TRACE(d.name);
    // Starting out at -1 proves that the frame is written as 0 and not merely left alone.
    ImageContent img(9, 11, "float"), out(9, 11, "float", -1.0f);
    test::fillImage(img,
                    [&](int r, int c) { return static_cast<float>(d.alongX ? c * c : r * r); });
    d.filter(&img, &out);
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 11; ++c) {
        const bool frame = r < d.frame || r >= 9 - d.frame || c < d.frame || c >= 11 - d.frame;
        // Exact equality works because all values are small integers, which floats hold exactly.
        EXPECT_EQ(out.floatGray[r][c], frame ? 0.0f : d.inside) << r << "," << c;
      }
  }
}

TEST(SecondDifferences, TooSmallForAnInteriorIsAllZero) {
  for (const DifferenceCase& d : difference_cases) {
    SCOPED_TRACE(d.name);
    const unsigned side = 2 * d.frame;  // one short of an interior
    ImageContent img(side, 9, "float", 5.0f), out(side, 9, "float", -1.0f);
    d.filter(&img, &out);
    for (unsigned i = 0; i < out.size; ++i) EXPECT_EQ(out.floatGray[0][i], 0.0f);
  }
}

TEST(SecondDifferences, InPlaceEqualsSeparateOutput) {
  for (const Filter f : {dXX3, dYY3, dXX5, dYY5, dXX_YY3}) {
    ImageContent img(8, 9, "float"), out(8, 9, "float");
    test::fillImage(img, [](int r, int c) { return test::pattern(r, c); });
    f(&img, &out);
    // Runs last, as it overwrites the shared input.
    f(&img, &img);
    EXPECT_TRUE(test::sameImages(img, out));
  }
}

TEST(DXX_YY3, SumOfBothDifferences) {
  ImageContent img(8, 9, "float"), xx(8, 9, "float"), yy(8, 9, "float"), sum(8, 9, "float");
  test::fillImage(img, [](int r, int c) { return static_cast<float>(c * c + 3 * r * r); });
  dXX3(&img, &xx);
  dYY3(&img, &yy);
  dXX_YY3(&img, &sum);
  // Along x c^2 contributes 2 and along y 3 r^2 contributes 6.
  EXPECT_EQ(sum.floatGray[4][4], 8.0f);
  for (unsigned i = 0; i < sum.size; ++i)
    EXPECT_EQ(sum.floatGray[0][i], yy.floatGray[0][i] + xx.floatGray[0][i]);
}

}  // namespace
}  // namespace regdesc
