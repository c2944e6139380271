// Tests of crop, getValue, interpolate and scale on small hand-made images whose
// samples name their own position, so that a wrong index shows in the value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <regdesc/image/image_content.h>

namespace regdesc {
namespace {

// A float image of rows x columns whose sample (r, c) is 100 r + c.
std::unique_ptr<ImageContent> positionImage(unsigned rows, unsigned columns) {
  auto image = std::make_unique<ImageContent>(rows, columns, "float");
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) image->floatGray[r][c] = static_cast<float>(100 * r + c);
  }
  return image;
}

// A float image from a table of rows.
std::unique_ptr<ImageContent> floatImage(const std::vector<std::vector<float>>& rows) {
  auto image = std::make_unique<ImageContent>(rows.size(), rows[0].size(), "float");
  for (unsigned r = 0; r < rows.size(); ++r) {
    for (unsigned c = 0; c < rows[r].size(); ++c) image->floatGray[r][c] = rows[r][c];
  }
  return image;
}

std::vector<std::vector<float>> samples(const ImageContent& image) {
  std::vector<std::vector<float>> rows(image.height, std::vector<float>(image.width));
  for (unsigned r = 0; r < image.height; ++r) {
    for (unsigned c = 0; c < image.width; ++c) rows[r][c] = image.floatGray[r][c];
  }
  return rows;
}

// The patch that takes source sample (rowMap[r], columnMap[c]) at (r, c), for a source
// made by positionImage.
std::vector<std::vector<float>> mapped(const std::vector<int>& rowMap, const std::vector<int>& columnMap) {
  std::vector<std::vector<float>> rows;
  for (int sr : rowMap) {
    std::vector<float> row;
    for (int sc : columnMap) row.push_back(static_cast<float>(100 * sr + sc));
    rows.push_back(row);
  }
  return rows;
}

// ------------------------------------------------------------------------------------
// crop

// The 5 x 5 crops at the corners of a 10 x 10 source, all three modes: each patch
// sample is the source sample given by a row map and a column map.
TEST(Crop, CornersOfTheSourceInEveryMode) {
  struct Case {
    const char* name;
    int x, y;
    const char* mode;
    std::vector<int> rowMap, columnMap;
  };
  const Case cases[] = {
      // Edge replication: the nearest source sample.
      {"non_top_left", 0, 0, "non", {0, 0, 0, 1, 2}, {0, 0, 0, 1, 2}},
      {"non_bottom_right", 9, 9, "non", {7, 8, 9, 9, 9}, {7, 8, 9, 9, 9}},
      {"other_text_replicates", 9, 0, "anything", {0, 0, 0, 1, 2}, {7, 8, 9, 9, 9}},
      // Mirror: about the first sample at the left and top, about the line after the
      // last sample (which repeats once) at the right and bottom.
      {"mirror_top_left", 0, 0, "mirror", {2, 1, 0, 1, 2}, {2, 1, 0, 1, 2}},
      {"mirror_bottom_right", 9, 9, "mirror", {7, 8, 9, 9, 8}, {7, 8, 9, 9, 8}},
      {"mirror_bottom_left", 0, 9, "mirror", {7, 8, 9, 9, 8}, {2, 1, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = positionImage(10, 10);
    ImageContent patch(5, 5, "float", -1.0f);
    patch.crop(source.get(), c.x, c.y, c.mode);
    EXPECT_EQ(samples(patch), mapped(c.rowMap, c.columnMap));
  }
}

TEST(Crop, ThreeArgumentFormReplicatesEdges) {
  auto source = positionImage(10, 10);
  ImageContent patch(5, 5, "float", -1.0f);
  patch.crop(source.get(), 0, 0);
  EXPECT_EQ(patch.floatGray[2][2], source->floatGray[0][0]);
  EXPECT_EQ(samples(patch), mapped({0, 0, 0, 1, 2}, {0, 0, 0, 1, 2}));
}

// "aver": each band is the most frequent integer value of the border next to it; the
// corners belong to the top and bottom bands.
TEST(Crop, AverFillsEachBandWithItsBordersMostFrequentValue) {
  // left border 1, 3, 3 -> 3; right 2, 2, 5 -> 2; top 1, 1, 2 -> 1; bottom 3, 5, 5 -> 5.
  auto source = floatImage({{1, 1, 2}, {3, 4, 2}, {3, 5, 5}});
  ImageContent patch(5, 5, "float", -1.0f);
  patch.crop(source.get(), 1, 1, "aver");
  const std::vector<std::vector<float>> expected = {
      {1, 1, 1, 1, 1}, {3, 1, 1, 2, 2}, {3, 3, 4, 2, 2}, {3, 3, 5, 5, 2}, {5, 5, 5, 5, 5}};
  EXPECT_EQ(samples(patch), expected);
}

TEST(Crop, AverTiesGoToTheSmallerValueAndUncountedBordersGiveZero) {
  // Left border 7.9, 7, 9, 9.5: truncated 7, 7, 9, 9 -> 7. Right border: nothing in
  // 0..255 once truncated -> 0.
  auto source = floatImage({{7.9f, 1, 1, -5},
                            {7, 1, 1, 300},
                            {9, 1, 1, -1.5f},
                            {9.5f, 1, 1, std::numeric_limits<float>::quiet_NaN()}});
  ImageContent patch(4, 8, "float", -1.0f);
  patch.crop(source.get(), 2, 2, "aver");  // columns 2..5 are the source's 0..3
  for (unsigned r = 0; r < 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(patch.floatGray[r][0], 7.0f);
    EXPECT_EQ(patch.floatGray[r][1], 7.0f);
    EXPECT_EQ(patch.floatGray[r][2], source->floatGray[r][0]);
    EXPECT_EQ(patch.floatGray[r][6], 0.0f);
    EXPECT_EQ(patch.floatGray[r][7], 0.0f);
  }
}

TEST(Crop, PatchInsideTheSourceIsAPlainCopyInEveryMode) {
  auto source = positionImage(10, 10);
  for (const char* mode : {"non", "mirror", "aver"}) {
    SCOPED_TRACE(mode);
    ImageContent patch(3, 4, "float", -1.0f);  // 3 rows, 4 columns: x0 = 5 - 2, y0 = 6 - 1
    patch.crop(source.get(), 5, 6, mode);
    EXPECT_EQ(samples(patch), mapped({5, 6, 7}, {3, 4, 5, 6}));
  }
}

// A window that misses the source takes the nearest source sample in every float mode.
TEST(Crop, WindowOutsideTheSourceTakesTheNearestSample) {
  struct Case {
    const char* name;
    int x, y;
    std::vector<int> rowMap, columnMap;
  };
  const Case cases[] = {
      {"right_of_it", 100, 4, {2, 3, 4, 5, 6}, {9, 9, 9, 9, 9}},
      {"above_left", -40, -3, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"below", 5, 12, {9, 9, 9, 9, 9}, {3, 4, 5, 6, 7}},
      {"far_corner", 2147483647, -2147483647 - 1, {0, 0, 0, 0, 0}, {9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"non", "mirror", "aver"}) {
      SCOPED_TRACE(std::string(c.name) + " " + mode);
      auto source = positionImage(10, 10);
      ImageContent patch(5, 5, "float", -1.0f);
      patch.crop(source.get(), c.x, c.y, mode);
      EXPECT_EQ(samples(patch), mapped(c.rowMap, c.columnMap));
    }
  }
}

// Mirror bands wider than the copied part: where the reflection would leave the copied
// part, the farthest copied sample is taken; nothing outside either image is touched.
TEST(Crop, MirrorBandsWiderThanTheCopiedPart) {
  {
    SCOPED_TRACE("3 x 3 source, 9 x 9 patch");
    auto source = positionImage(3, 3);
    ImageContent patch(9, 9, "float", -1.0f);
    patch.crop(source.get(), 1, 1, "mirror");
    const std::vector<int> map = {2, 2, 1, 0, 1, 2, 2, 1, 0};
    EXPECT_EQ(samples(patch), mapped(map, map));
  }
  {
    SCOPED_TRACE("1 x 1 source");
    auto source = floatImage({{42}});
    ImageContent patch(6, 7, "float", -1.0f);
    patch.crop(source.get(), 0, 0, "mirror");
    EXPECT_EQ(samples(patch), std::vector<std::vector<float>>(6, std::vector<float>(7, 42.0f)));
  }
}

TEST(Crop, EightBitPatchesCopyOnlyTheOverlap) {
  ImageContent source(4, 4, "uchar");
  for (unsigned i = 0; i < 16; ++i) source.ucharGray[0][i] = static_cast<unsigned char>(i);
  {
    SCOPED_TRACE("grey at the top-left corner");
    ImageContent patch(3, 3, "uchar", 99.0f);
    patch.crop(&source, 0, 0);
    const std::vector<unsigned char> expected = {99, 99, 99, 99, 0, 1, 99, 4, 5};
    EXPECT_EQ(std::vector<unsigned char>(patch.ucharGray[0], patch.ucharGray[0] + 9), expected);
  }
  {
    SCOPED_TRACE("grey window outside");
    ImageContent patch(3, 3, "uchar", 99.0f);
    patch.crop(&source, 50, 50, "mirror");
    EXPECT_EQ(std::vector<unsigned char>(patch.ucharGray[0], patch.ucharGray[0] + 9),
              std::vector<unsigned char>(9, 99));
  }
  {
    SCOPED_TRACE("colour at the bottom-right corner");
    ImageContent colourSource(&source);
    colourSource.toCOLOR();
    for (unsigned i = 0; i < 16; ++i) colourSource.ucharBlue[0][i] = static_cast<unsigned char>(200 + i);
    ImageContent patch(3, 3, "3uchar");
    for (unsigned char** p : {patch.ucharRed, patch.ucharGreen, patch.ucharBlue}) {
      std::fill_n(p[0], 9, static_cast<unsigned char>(99));
    }
    patch.crop(&colourSource, 3, 3);
    const std::vector<unsigned char> grey = {10, 11, 99, 14, 15, 99, 99, 99, 99};
    const std::vector<unsigned char> blue = {210, 211, 99, 214, 215, 99, 99, 99, 99};
    EXPECT_EQ(std::vector<unsigned char>(patch.ucharRed[0], patch.ucharRed[0] + 9), grey);
    EXPECT_EQ(std::vector<unsigned char>(patch.ucharGreen[0], patch.ucharGreen[0] + 9), grey);
    EXPECT_EQ(std::vector<unsigned char>(patch.ucharBlue[0], patch.ucharBlue[0] + 9), blue);
  }
}

TEST(Crop, SourceWithoutSamplesClearsThePatch) {
  ImageContent emptyRows(0, 10, "float");
  ImageContent emptyImage;
  for (ImageContent* source : {&emptyRows, &emptyImage}) {
    ImageContent patch(3, 3, "float", 5.0f);
    patch.crop(source, 1, 1);
    EXPECT_EQ(samples(patch), std::vector<std::vector<float>>(3, std::vector<float>(3, 0.0f)));
    ImageContent greyPatch(2, 2, "uchar", 5.0f);
    greyPatch.crop(source, 0, 0);
    EXPECT_EQ(std::vector<unsigned char>(greyPatch.ucharGray[0], greyPatch.ucharGray[0] + 4),
              std::vector<unsigned char>(4, 0));
  }
}

// ------------------------------------------------------------------------------------
// getValue

TEST(GetValue, BilinearInsideOneDirectionAlongTheLastLineZeroOutside) {
  auto image = positionImage(3, 4);  // value 100 y + x is exact under bilinear weights
  struct Case {
    const char* name;
    float x, y, expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"sample", 2, 1, 102},
      {"between", 1.5f, 0.25f, 26.5f},
      {"last_column", 3, 1.5f, 153},
      {"last_row", 0.75f, 2, 200.75f},
      {"last_sample", 3, 2, 203},
      {"negative_x", -0.5f, 1, 0},
      {"negative_y", 1, -0.001f, 0},
      {"last_column_fraction_unused", 3.5f, 1, 103},
      {"last_row_fraction_unused", 1, 2.5f, 201},
      {"past_last_column", 4, 1, 0},
      {"past_last_row", 1, 3, 0},
      {"huge", 1e30f, 1, 0},
      {"nan", nan, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(image->getValue(c.x, c.y), c.expected);
  }
}

// ------------------------------------------------------------------------------------
// interpolate

TEST(Interpolate, IdentityCopiesTheWindowAroundTheCentre) {
  auto source = positionImage(10, 10);
  ImageContent patch(5, 5, "float", -1.0f);
  patch.interpolate(source.get(), 4.0f, 6.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(samples(patch), mapped({4, 5, 6, 7, 8}, {2, 3, 4, 5, 6}));
}

TEST(Interpolate, ClampsPastTheSourceAndLeavesTheLastRowOfAnEvenSide) {
  auto source = positionImage(10, 10);
  ImageContent patch(4, 5, "float", -1.0f);  // even height: rows 0..2 written (hh = 1)
  patch.interpolate(source.get(), 0.0f, 9.0f, 1.0f, 0.0f, 0.0f, 1.0f);
  std::vector<std::vector<float>> expected = mapped({8, 9, 9}, {0, 0, 0, 1, 2});
  expected.push_back(std::vector<float>(5, -1.0f));
  EXPECT_EQ(samples(patch), expected);
}

TEST(Interpolate, HalfSampleOffsetAveragesNeighbours) {
  auto source = positionImage(10, 10);
  ImageContent patch(3, 3, "float", -1.0f);
  patch.interpolate(source.get(), 4.5f, 2.5f, 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(patch.floatGray[0][0], 153.5f);  // between rows 1, 2 and columns 3, 4
  EXPECT_EQ(patch.floatGray[2][2], 355.5f);
}

// 90 degrees: a column step goes up the source, a row step to the right.
TEST(Interpolate, AngleRotatesTheSamplingGrid) {
  auto source = positionImage(11, 11);
  ImageContent patch(5, 5, "float", -1.0f);
  patch.interpolate(source.get(), 5.0f, 5.0f, 1.0f, 1.0f, 90.0f);
  for (int i = -2; i <= 2; ++i) {
    for (int j = -2; j <= 2; ++j) {
      SCOPED_TRACE(testing::Message() << i << " " << j);
      EXPECT_NEAR(patch.floatGray[2 + i][2 + j], 100.0f * (5 - j) + (5 + i), 1e-3);
    }
  }
}

TEST(Interpolate, SourceWithoutSamplesGivesZero) {
  ImageContent empty;
  ImageContent patch(3, 3, "float", 5.0f);
  patch.interpolate(&empty, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(samples(patch), std::vector<std::vector<float>>(3, std::vector<float>(3, 0.0f)));
}

// ------------------------------------------------------------------------------------
// scale

TEST(Scale, FactorTwoTakesEverySecondSample) {
  auto source = positionImage(6, 8);
  ImageContent half(3, 4, "float", -1.0f);
  half.scale(source.get(), 2.0f, 2.0f);
  EXPECT_EQ(samples(half), mapped({0, 2, 4}, {0, 2, 4, 6}));
}

TEST(Scale, EnlargingInterpolatesAndClampsPastTheLastSample) {
  auto source = floatImage({{0, 10}, {20, 30}});
  ImageContent large(5, 5, "float", -1.0f);
  large.scale(source.get(), 0.5f, 0.5f);
  // Columns and rows lie at 0, 0.5, 1, 1.5 and 2. From the last column or row on, only
  // the other direction is interpolated; beyond it (2) the clamped sample is taken as
  // it is, without interpolation.
  const std::vector<std::vector<float>> expected = {{0, 5, 10, 10, 10},
                                                    {10, 15, 20, 20, 10},
                                                    {20, 25, 30, 30, 30},
                                                    {20, 25, 30, 30, 30},
                                                    {20, 20, 30, 30, 30}};
  EXPECT_EQ(samples(large), expected);
}

TEST(Scale, NegativeFactorsTakeTheFirstColumnAndRow) {
  auto source = positionImage(4, 4);
  ImageContent mirrored(2, 3, "float", -1.0f);
  mirrored.scale(source.get(), -1.0f, 1.0f);
  EXPECT_EQ(samples(mirrored), mapped({0, 1}, {0, 0, 0}));
}

TEST(Scale, SourceWithoutSamplesGivesZero) {
  ImageContent noColumns(4, 0, "float");
  ImageContent small(2, 2, "float", 5.0f);
  small.scale(&noColumns, 1.0f, 1.0f);
  EXPECT_EQ(samples(small), std::vector<std::vector<float>>(2, std::vector<float>(2, 0.0f)));
}

}  // namespace
}  // namespace regdesc
