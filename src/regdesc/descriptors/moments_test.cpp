#include <regdesc/descriptors/moments.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <regdesc/descriptors/mom_base.h>

namespace regdesc {
namespace {

using MomentSum = float (*)(ImageContent*, int);

// A 4 x 5 image whose top-left 3 x 3 window holds 1 .. 9 row by row; the pixels outside
// the window are 100 and must not count.
ImageContent* windowFixture() {
  ImageContent* image = new ImageContent(4, 5, "float", 100.0f);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) image->floatGray[row][column] = 3.0f * row + column + 1;
  return image;
}

// Sums worked out by hand for r = 1 (y = row - 1, x = column - 1, I = 1 .. 9).
TEST(MomentSums, MatchHandComputedSumsOnTheTopLeftWindow) {
  struct Case { const char* name; MomentSum sum; float expected; };
  const Case cases[] = {
      {"000", computMoment000, 9},   {"001", computMoment001, 45},  {"002", computMoment002, 285},
      {"101", computMoment101, 18},  {"011", computMoment011, 6},   {"102", computMoment102, 180},
      {"012", computMoment012, 60},  {"111", computMoment111, 0},   {"201", computMoment201, 30},
      {"021", computMoment021, 30},  {"121", computMoment121, 12},  {"211", computMoment211, 4},
      {"301", computMoment301, 18},  {"031", computMoment031, 6},   {"112", computMoment112, 24},
      {"202", computMoment202, 208}, {"022", computMoment022, 192}};
  ImageContent* image = windowFixture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.sum(image, 1), c.expected);
  }
  delete image;
}

TEST(MomentSums, DegenerateWindows) {
  ImageContent image(3, 3, "float", 7.0f);
  EXPECT_EQ(computMoment000(&image, 0), 1.0f);
  EXPECT_EQ(computMoment001(&image, 0), 7.0f);
  EXPECT_EQ(computMoment101(&image, 0), 0.0f);
  EXPECT_EQ(computMoment000(&image, -1), 0.0f);
  EXPECT_EQ(computMoment002(&image, -1), 0.0f);
  // A window larger than the image gives 0 without reading outside it.
  EXPECT_EQ(computMoment000(&image, 2), 0.0f);
  EXPECT_EQ(computMoment022(&image, 1000000), 0.0f);
  ImageContent bytes(3, 3, "uchar", 7.0f);
  EXPECT_EQ(computMoment000(&bytes, 1), 0.0f);
  EXPECT_EQ(computMoment000(nullptr, 1), 0.0f);
}

TEST(ComputeMoments, ConstantPatchGivesZeros) {
  ImageContent patch(21, 21, "float", 93.0f);
  FeatureDescriptor record;
  record.setType(5.0f);
  computeMoments(&patch, &record);
  ASSERT_EQ(record.getSize(), moment_descriptor_length);
  for (int i = 0; i < moment_descriptor_length; ++i) EXPECT_EQ(record.vec[i], 0.0f) << i;
  EXPECT_EQ(record.getType(), 5.0f);
}

// Patches varying along one axis only, value t^2 for t the column (or row): the
// derivative across is 0, the derivative along is 4 (t - 10) + 40 inside the border.
// Sums over the 19 x 19 interior, worked out by hand: sum of t^2 over -9 .. 9 is 570.
TEST(ComputeMoments, OneAxisPatchesFillOnlyTheirDerivativesHalf) {
  struct Case { const char* name; bool alongColumns; int firstEntry; };
  const Case cases[] = {{"column_only", true, 0}, {"row_only", false, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent patch(21, 21, "float", 0.0f);
    for (int row = 0; row < 21; ++row)
      for (int column = 0; column < 21; ++column) {
        const int t = c.alongColumns ? column : row;
        patch.floatGray[row][column] = static_cast<float>(t * t);
      }
    FeatureDescriptor record;
    computeMoments(&patch, &record);
    ASSERT_EQ(record.getSize(), moment_descriptor_length);
    const int other = 10 - c.firstEntry;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(record.vec[other + i], 0.0f) << other + i;
    const float* v = record.vec + c.firstEntry;
    const float* w = mom_base + c.firstEntry;
    // The moment along the axis of variation t, and across it s: d = 4t + 40.
    // sum t*d = 19 * 4 * 570; sum t*d^2 = 19 * 16 * 20 * 570; sum s^2*d = 570 * 4 * 19 * 10.
    const float along1 = 43320.0f, along2 = 3465600.0f, across2 = 433200.0f;
    const float count = 441.0f;
    EXPECT_EQ(v[c.alongColumns ? 1 : 0], along1 / count * w[c.alongColumns ? 1 : 0]);
    EXPECT_EQ(v[c.alongColumns ? 0 : 1], 0.0f);  // odd in the other coordinate
    EXPECT_EQ(v[c.alongColumns ? 3 : 2], along2 / count * w[c.alongColumns ? 3 : 2]);
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[c.alongColumns ? 5 : 6], across2 / count * w[c.alongColumns ? 5 : 6]);
  }
}

// Squared derivatives of 1e30 overflow float: those moments hold 0, not inf or nan.
TEST(ComputeMoments, ExtremeValuesGiveFiniteEntries) {
  ImageContent patch(21, 21, "float", 0.0f);
  for (int row = 0; row < 21; ++row) patch.floatGray[row][11] = 1e30f;
  FeatureDescriptor record;
  computeMoments(&patch, &record);
  ASSERT_EQ(record.getSize(), moment_descriptor_length);
  for (int i = 0; i < moment_descriptor_length; ++i) EXPECT_TRUE(std::isfinite(record.vec[i])) << i;
  EXPECT_EQ(record.vec[2], 0.0f);  // 102 of gx: y * 1e60 overflows
  EXPECT_NE(record.vec[1], 0.0f);  // 011 of gx: x * 1e30 stays finite
}

TEST(ComputeMoments, RejectsPatchesOfAnotherShape) {
  struct Case { const char* name; unsigned rows, columns; const char* kind; };
  const Case cases[] = {{"small", 20, 20, "float"}, {"large", 22, 21, "float"}, {"bytes", 21, 21, "uchar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent patch(c.rows, c.columns, c.kind, 9.0f);
    patch.set(9.0f);
    FeatureDescriptor record;
    testing::internal::CaptureStdout();
    computeMoments(&patch, &record);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "computeMoments: needs a 21 x 21 float patch; descriptor left at zeros\n");
    ASSERT_EQ(record.getSize(), moment_descriptor_length);
    for (int i = 0; i < moment_descriptor_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
  }
}

}  // namespace
}  // namespace regdesc
