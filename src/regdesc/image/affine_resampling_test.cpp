#include <regdesc/image/affine_resampling.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/support/simd_level.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc {
namespace {

// Every vector level the processor offers, the plain loop included.
using test::availableSimdLevels;

// Bit-for-bit equality of two float runs (tells -0 from 0, compares NaN payloads).
::testing::AssertionResult sameBits(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t k = 0; k < a.size(); ++k)
    if (std::memcmp(&a[k], &b[k], sizeof(float)) != 0)
      return ::testing::AssertionFailure() << "sample " << k << ": " << a[k] << " vs " << b[k];
  return ::testing::AssertionSuccess();
}

struct Plane {
  std::vector<float> samples;
  std::vector<const float*> rows;
  SourcePlane plane;
  Plane(std::int64_t width, std::int64_t height, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    samples.resize(static_cast<std::size_t>(width * height));
    for (float& v : samples) v = value(random);
    for (std::int64_t r = 0; r < height; ++r) rows.push_back(samples.data() + r * width);
    plane = {rows.data(), width, height};
  }
};

// The same samples stored column by column.
struct ColumnPlane {
  std::vector<float> samples;
  std::vector<const float*> columns;
  SourcePlane plane;
  explicit ColumnPlane(const Plane& byRows) {
    const std::int64_t width = byRows.plane.width, height = byRows.plane.height;
    samples.resize(static_cast<std::size_t>(width * height));
    for (std::int64_t c = 0; c < width; ++c) {
      for (std::int64_t r = 0; r < height; ++r) samples[c * height + r] = byRows.samples[r * width + c];
      columns.push_back(samples.data() + c * height);
    }
    plane = {columns.data(), width, height, true};
  }
};

struct RowCase {
  const char* name;
  std::int64_t width, height;
  AffineRow row;
};

// Rows that cross every border, stay inside, lie far outside, run along the last column
// or row, and carry non-finite or huge positions; counts that leave vector tails.
const RowCase row_cases[] = {
    {"inside, magnified", 64, 48, {31.3f, 20.7f, 0.37f, 0.11f, -1.9f, 2.3f, -40, 81}},
    {"crosses every border", 64, 48, {32.0f, 24.0f, 1.7f, -0.9f, 3.1f, -2.2f, -45, 91}},
    {"far outside", 64, 48, {-500.0f, 900.0f, 0.5f, 0.5f, 0.0f, 0.0f, -20, 41}},
    {"on the last column", 64, 48, {63.0f, 10.25f, 0.0f, 0.5f, 0.0f, 0.0f, -8, 17}},
    {"on the last row", 64, 48, {10.5f, 47.0f, 0.25f, 0.0f, 0.0f, 0.0f, -8, 17}},
    {"exact integers", 64, 48, {20.0f, 20.0f, 1.0f, 0.0f, 0.0f, 1.0f, -15, 31}},
    {"not a number", 64, 48, {std::numeric_limits<float>::quiet_NaN(), 5.0f, 1.0f, 0, 0, 0, -3, 7}},
    {"infinite", 64, 48, {std::numeric_limits<float>::infinity(), 5.0f, 1.0f, 0, 0, 0, -3, 7}},
    {"beyond int range", 64, 48, {3e9f, -3e9f, 1e8f, 1e8f, 0, 0, -5, 11}},
    {"one-pixel source", 1, 1, {0.3f, 0.2f, 0.5f, 0.5f, 0, 0, -4, 9}},
    {"single row source", 40, 1, {20.0f, 0.0f, 0.7f, 0.1f, 0, 0, -10, 21}},
    {"one sample", 64, 48, {5.5f, 5.5f, 1.0f, 1.0f, 0, 0, 0, 1}},
    {"tail of 13", 64, 48, {30.1f, 30.2f, -0.8f, 0.6f, 0.3f, -0.2f, -6, 29}},
};

// Each case from a plane stored by rows and from the same plane stored by columns.
TEST(AffineResampling, EveryVectorLevelGivesThePlainLoopsBits) {
  for (const RowCase& c : row_cases) {
    SCOPED_TRACE(c.name);
    const Plane source(c.width, c.height, 7);
    const ColumnPlane columns(source);
    std::vector<float> expected(static_cast<std::size_t>(c.row.count));
    resampleAffineRowPlain(source.plane, c.row, expected.data());
    for (const SimdLevel level : availableSimdLevels()) {
      SCOPED_TRACE(static_cast<int>(level));
      for (const SourcePlane& plane : {source.plane, columns.plane}) {
        std::vector<float> got(expected.size(), -1.0f);
        resampleAffineRow(plane, c.row, got.data(), level);
        EXPECT_TRUE(sameBits(expected, got)) << (plane.transposed ? "by columns" : "by rows");
      }
    }
  }
}

// The vector paths end a row with a partial vector: the samples around the row must stay
// as they were, whatever the count and however the source is stored.
TEST(AffineResampling, WritesOnlyTheRowsOwnSamples) {
  constexpr std::size_t guard = 32;  // more than the widest vector
  constexpr float untouched = -7.25f;
  const Plane source(90, 70, 5);
  const ColumnPlane columns(source);
  for (std::int64_t count = 1; count <= 40; ++count) {
    const AffineRow row{44.3f, 30.6f, 0.9f, -0.3f, 1.1f, 0.4f, -count / 2, count};
    for (const SimdLevel level : availableSimdLevels()) {
      for (const SourcePlane& plane : {source.plane, columns.plane}) {
        std::vector<float> buffer(static_cast<std::size_t>(count) + 2 * guard, untouched);
        resampleAffineRow(plane, row, buffer.data() + guard, level);
        for (std::size_t k = 0; k < buffer.size(); ++k) {
          const bool inRow = k >= guard && k < guard + static_cast<std::size_t>(count);
          if (!inRow) {
            ASSERT_EQ(buffer[k], untouched) << "count " << count << " level " << static_cast<int>(level)
                                            << " index " << k;
          }
        }
      }
    }
  }
}

TEST(AffineResampling, RandomRegionsMatchThePlainLoopAtEveryLevel) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> position(-60.0f, 260.0f), element(-3.0f, 3.0f);
  const Plane source(200, 150, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const AffineRow row{position(random), position(random), element(random), element(random),
                        element(random) * 7.0f, element(random) * 7.0f, -trial / 2, trial + 1};
    std::vector<float> expected(static_cast<std::size_t>(row.count));
    resampleAffineRowPlain(source.plane, row, expected.data());
    for (const SimdLevel level : test::availableSimdLevels()) {
      std::vector<float> got(expected.size());
      resampleAffineRow(source.plane, row, got.data(), level);
      ASSERT_TRUE(sameBits(expected, got)) << "trial " << trial << " level " << static_cast<int>(level);
    }
  }
}

// A plane stored column by column gives the values of the same plane stored by rows:
// the region pipeline reads its smoothed images that way.
TEST(AffineResampling, ColumnStoredPlaneGivesTheSameValues) {
  const std::int64_t width = 37, height = 23;
  const Plane byRows(width, height, 5);
  const ColumnPlane byColumns(byRows);
  for (const float angle : {0.0f, 33.0f, -127.5f, 180.0f}) {
    SCOPED_TRACE(angle);
    const AffineMatrix m = rotationMatrix(0.6f, 0.6f, angle);
    std::vector<float> a(21 * 21), b(21 * 21);
    std::vector<float*> aRows, bRows;
    for (int r = 0; r < 21; ++r) {
      aRows.push_back(a.data() + r * 21);
      bRows.push_back(b.data() + r * 21);
    }
    resampleAffine(byRows.plane, 18.0f, 11.0f, m, aRows.data(), 21, 21, SimdLevel::plain);
    for (const SimdLevel level : test::availableSimdLevels()) {
      std::fill(b.begin(), b.end(), -1.0f);
      resampleAffine(byColumns.plane, 18.0f, 11.0f, m, bRows.data(), 21, 21, level);
      EXPECT_TRUE(sameBits(a, b)) << "level " << static_cast<int>(level);
    }
  }
}

// ImageContent::interpolate is this row loop over the destination.
TEST(AffineResampling, InterpolateIsTheRowLoop) {
  ImageContent source(30, 40, "float");
  for (unsigned k = 0; k < source.size; ++k) source.floatGray[0][k] = static_cast<float>((k * 37) % 251);
  ImageContent patch(9, 8, "float", -1.0f);
  patch.interpolate(&source, 20.5f, 14.25f, 0.9f, -0.4f, 0.3f, 1.1f);
  const SourcePlane plane{source.floatGray, 40, 30};
  // Width 8 is even: columns 0..6 are sampled (hw = 3), the last stays as it was.
  for (int i = -4; i <= 4; ++i) {
    std::vector<float> row(7);
    const float fi = static_cast<float>(i);
    resampleAffineRowPlain(plane, {20.5f, 14.25f, 0.9f, 0.3f, -0.4f * fi, 1.1f * fi, -3, 7}, row.data());
    for (int j = 0; j < 7; ++j) EXPECT_EQ(patch.floatGray[i + 4][j], row[j]) << i << " " << j;
    EXPECT_EQ(patch.floatGray[i + 4][7], -1.0f);
  }
}

}  // namespace
}  // namespace regdesc
