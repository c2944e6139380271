/*
 * Checks the gradient functions on small synthetic images whose derivatives can be worked out by
 * hand from a formula in row and column. Outputs are mostly prefilled with a value the functions
 * would not produce there, so a sample that was skipped, or one that should have been skipped,
 * shows up. The whole-image form is tested first against exact expected floats, and then serves as
 * the reference for the row-band form.
 */
#include <regdesc/filters/gradient.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

namespace regdesc {
namespace {

// The caller owns the returned image; the tests hold it in a unique_ptr. value is called as (row,
// column).
ImageContent* makeImage(unsigned rows, unsigned columns, const std::function<float(int, int)>& value) {
  auto* image = new ImageContent(rows, columns, "float", 0.0f);
  for (unsigned r = 0; r < rows; ++r)
    for (unsigned c = 0; c < columns; ++c) image->floatGray[r][c] = value(r, c);
  return image;
}

TEST(GradAngle, RampsGiveMagnitudeTwoAndTheirDirection) {
  struct Case { const char* name; std::function<float(int, int)> value; float orientation; };
  // Neighbours two apart on a ramp of slope 1 differ by 2, as the difference is not halved, so the
  // magnitude is sqrt(2 * 2 + 0) = 2. For negative_rows the pair is (0, -2), which points to
  // -pi/2.
  const Case cases[] = {
      {"columns", [](int, int c) { return static_cast<float>(c); }, 0.0f},
      {"rows", [](int r, int) { return static_cast<float>(r); }, static_cast<float>(M_PI / 2)},
      {"negative_rows", [](int r, int) { return -static_cast<float>(r); }, static_cast<float>(-M_PI / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ImageContent> in(makeImage(6, 7, c.value));
    ImageContent magnitude(6, 7, "float", -1.0f), orientation(6, 7, "float", -1.0f);
    gradAngle(in.get(), &magnitude, &orientation);
    // Interior samples only: rows 1 to 4 of 6 and columns 1 to 5 of 7, as the border is zero
    // whatever the ramp.
    for (unsigned r = 1; r < 5; ++r) {
      for (unsigned col = 1; col < 6; ++col) {
        EXPECT_EQ(magnitude.floatGray[r][col], 2.0f);
        EXPECT_EQ(orientation.floatGray[r][col], c.orientation);
      }
    }
  }
}

TEST(GradAngle, BorderIsZeroEvenWhereTheImageChanges) {
  // The values change at the edges too, so a one-sided difference there would give a non-zero
  // result.
  std::unique_ptr<ImageContent> in(makeImage(5, 5, [](int r, int c) { return static_cast<float>(r * r + 3 * c); }));
  ImageContent magnitude(5, 5, "float", -1.0f), orientation(5, 5, "float", -1.0f);
  gradAngle(in.get(), &magnitude, &orientation);
  for (unsigned i = 0; i < 5; ++i) {
    // For each i the four pairs touch the first row, last row, first column and last column;
    // corners are visited twice.
    for (const auto& [r, c] : {std::pair{0u, i}, std::pair{4u, i}, std::pair{i, 0u}, std::pair{i, 4u}}) {
      EXPECT_EQ(magnitude.floatGray[r][c], 0.0f);
      EXPECT_EQ(orientation.floatGray[r][c], 0.0f);
    }
  }
  // At (2, 2) gx = (4 + 9) - (4 + 3) = 6 and gy = (9 + 6) - (1 + 6) = 8.
  EXPECT_EQ(magnitude.floatGray[2][2], std::sqrt(6.0f * 6.0f + 8.0f * 8.0f));
}

TEST(GradAngle, ConstantAndTinyImagesGiveZeros) {
  struct Case { unsigned rows, columns; };
  // The 4x4 image is constant, so its differences are zero. The other three have a side below
  // three and get varying values, so their zeros come from the size rule and not from the content.
  for (const Case& c : {Case{4, 4}, Case{2, 9}, Case{9, 1}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns);
    std::unique_ptr<ImageContent> in(makeImage(c.rows, c.columns, [&c](int r, int col) {
      return c.rows >= 3 && c.columns >= 3 ? 7.0f : static_cast<float>(r * 5 + col);
    }));
    ImageContent magnitude(c.rows, c.columns, "float", -1.0f), orientation(c.rows, c.columns, "float", -1.0f);
    gradAngle(in.get(), &magnitude, &orientation);
    // Walks the whole buffer through row 0, borders included; the -1 prefill proves each sample
    // was written.
    for (unsigned i = 0; i < magnitude.size; ++i) {
      EXPECT_EQ(magnitude.floatGray[0][i], 0.0f);
      EXPECT_EQ(orientation.floatGray[0][i], 0.0f);
    }
  }
}

TEST(GradAngle, FiveArgumentFormKeepsTheDerivatives) {
  std::unique_ptr<ImageContent> in(makeImage(5, 5, [](int r, int c) { return static_cast<float>(2 * c - r); }));
  ImageContent gx(5, 5, "float", 0.0f), gy(5, 5, "float", 0.0f), magnitude(5, 5, "float", 0.0f),
      orientation(5, 5, "float", 0.0f);
  gradAngle(in.get(), &gx, &gy, &magnitude, &orientation);
  // With 2c - r, gx = (6 - 2) - (2 - 2) = 4 and gy = (4 - 3) - (4 - 1) = -2, so the squared
  // magnitude is 16 + 4 = 20.
  EXPECT_EQ(gx.floatGray[2][2], 4.0f);
  EXPECT_EQ(gy.floatGray[2][2], -2.0f);
  EXPECT_EQ(magnitude.floatGray[2][2], std::sqrt(20.0f));
  EXPECT_EQ(orientation.floatGray[2][2], static_cast<float>(std::atan2(-2.0, 4.0)));
}

// Default-constructed images hold no float buffer, so the call must return before touching
// floatGray.
TEST(GradAngle, EmptyImageIsLeftAlone) {
  ImageContent empty, magnitude, orientation;
  gradAngle(&empty, &magnitude, &orientation);
  EXPECT_EQ(magnitude.bufferType, static_cast<unsigned>(BUF_NONE));
}

}  // namespace
// Bands of rows filled one by one, in any order, give exactly what gradAngle gives for
// the whole image, borders and images too small for differences included.
TEST(GradAngleRows, BandsEqualTheWholeImage) {
  struct Case { unsigned rows, columns, band; };
  // 40 rows in bands of 7 start at 39 / 7 * 7 = 35 and leave a short band of 5; a band of 40
  // covers all rows at once. The last three sizes have no interior.
  const Case cases[] = {{40, 33, 7}, {40, 33, 40}, {9, 5, 1}, {2, 6, 1}, {6, 2, 4}, {1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns << " in bands of " << c.band);
    std::unique_ptr<ImageContent> in(makeImage(c.rows, c.columns, [](int r, int col) {
      return std::sin(0.37f * static_cast<float>(r * col)) * 50.0f + static_cast<float>(r % 3);
    }));
    ImageContent magnitude(c.rows, c.columns, "float", 0.0f), orientation(c.rows, c.columns, "float", 0.0f);
    gradAngle(in.get(), &magnitude, &orientation);
    ImageContent bandMagnitude(c.rows, c.columns, "float", -7.0f), bandOrientation(c.rows, c.columns, "float", -7.0f);
    // Last band first, so that no band relies on another having run.
    for (unsigned first = (c.rows - 1) / c.band * c.band;; first -= c.band) {
      gradAngleRows(in.get(), &bandMagnitude, &bandOrientation, first, first + c.band);
      // first is a multiple of the band, so it reaches 0 exactly. The exit has to come before the
      // decrement, which would wrap the unsigned value.
      if (first == 0) break;
    }
    const std::size_t bytes = magnitude.size * sizeof(float);
    // Comparing bytes also tells -0 from +0, which float equality would not.
    EXPECT_EQ(std::memcmp(bandMagnitude.floatGray[0], magnitude.floatGray[0], bytes), 0);
    EXPECT_EQ(std::memcmp(bandOrientation.floatGray[0], orientation.floatGray[0], bytes), 0);
  }
}

TEST(GradAngleRows, LeavesRowsOutsideTheRangeAndMismatchedImagesAlone) {
  std::unique_ptr<ImageContent> in(makeImage(8, 8, [](int r, int c) { return static_cast<float>(r * c); }));
  ImageContent magnitude(8, 8, "float", -1.0f), orientation(8, 8, "float", -1.0f);
  gradAngleRows(in.get(), &magnitude, &orientation, 3, 5);
  for (unsigned r = 0; r < 8; ++r) {
    // A magnitude is never negative, so -1 can only mean the row was not written.
    const bool filled = r == 3 || r == 4;
    EXPECT_EQ(magnitude.floatGray[r][2] != -1.0f, filled) << "row " << r;
  }
  gradAngleRows(in.get(), &magnitude, &orientation, 6, 100);  // limited to the image
  // Row 7 is a border row, so it is filled with 0, which still differs from the prefill.
  EXPECT_NE(magnitude.floatGray[7][2], -1.0f);
  // Four rows against eight: the mismatch rejects the whole call, even for rows that small does
  // have.
  ImageContent small(4, 8, "float", -1.0f);
  gradAngleRows(in.get(), &small, &orientation, 0, 8);
  EXPECT_EQ(small.floatGray[1][2], -1.0f);
}

}  // namespace regdesc
