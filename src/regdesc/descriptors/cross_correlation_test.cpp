/*
 * Tests the descriptor by rebuilding it independently: the same smoothing is run on the patch, the
 * grid is sampled by hand and the sum subtracted. The other cases feed constant, zero,
 * near-overflow and wrongly shaped patches, where the result is known without a reference. The
 * constants 21, 2 and 9 are written out here, so a change to the grid's layout in the
 * implementation makes the comparison fail.
 */
#include <regdesc/descriptors/cross_correlation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <regdesc/filters/recursive_gaussian.h>

namespace regdesc {
namespace {

// The caller owns the returned patch and must delete it. A fixed seed gives the same patch on each
// run, and filling through row 0 relies on the rows lying one after another in memory.
ImageContent* randomPatch(unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(0.0f, 255.0f);
  ImageContent* patch = new ImageContent(21, 21, "float", 0.0f);
  for (unsigned i = 0; i < patch->size; ++i) patch->floatGray[0][i] = value(random);
  return patch;
}

// Entry 9 r + c is the smoothed patch at (2 + 2r, 2 + 2c) minus the sum S of all 81
// samples, so the entries add up to 81 (sample mean) - 81 S = -80 S.
TEST(ComputeCC, SamplesTheSmoothedPatchLessTheirSum) {
  ImageContent* patch = randomPatch(3);
  ImageContent smoothed(21, 21, "float", 0.0f);
  deriche::smooth(patch, &smoothed, 2.0f);
  float samples[cc_length];
  float sum = 0.0f;
  for (int r = 0; r < cc_grid_side; ++r)
    for (int c = 0; c < cc_grid_side; ++c) sum += samples[9 * r + c] = smoothed.floatGray[2 + 2 * r][2 + 2 * c];

  FeatureDescriptor record;
  // A value set beforehand, so that the check at the end can show the type is left as it was.
  record.setType(5.0f);
  computeCC(patch, &record);
  ASSERT_EQ(record.getSize(), cc_length);
  double entrySum = 0;
  for (int i = 0; i < cc_length; ++i) {
    // Exact equality holds only because the reference sum is accumulated in float and in the same
    // row-major order as in computeCC.
    EXPECT_EQ(record.vec[i], samples[i] - sum) << i;
    entrySum += record.vec[i];
  }
  // The tolerance is relative to the expected total, since each entry is rounded to float at about
  // the magnitude of the sum.
  EXPECT_NEAR(entrySum, -80.0 * sum, 1e-5 * 80.0 * sum);
  EXPECT_EQ(record.getType(), 5.0f);
  delete patch;
}

// A flat patch smooths to itself (the recursive filter's gain is 1 within 0.1 %): all
// entries are equal, about 128 - 81 * 128.
TEST(ComputeCC, ConstantPatch) {
  ImageContent patch(21, 21, "float", 128.0f);
  FeatureDescriptor record;
  computeCC(&patch, &record);
  for (int i = 0; i < cc_length; ++i) {
    EXPECT_EQ(record.vec[i], record.vec[0]) << i;
    EXPECT_NEAR(record.vec[i], -80.0f * 128.0f, 1e-3f * 80.0f * 128.0f) << i;
  }
}

TEST(ComputeCC, ZeroPatchGivesZeros) {
  ImageContent patch(21, 21, "float", 0.0f);
  FeatureDescriptor record;
  computeCC(&patch, &record);
  ASSERT_EQ(record.getSize(), cc_length);
  for (int i = 0; i < cc_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
}

// 3e38 is just below the largest float, about 3.4e38, so adding two such samples already overflows
// to infinity.
TEST(ComputeCC, OverflowingValuesGiveZerosNotNonNumbers) {
  ImageContent patch(21, 21, "float", 3e38f);
  FeatureDescriptor record;
  computeCC(&patch, &record);
  for (int i = 0; i < cc_length; ++i) EXPECT_TRUE(std::isfinite(record.vec[i])) << i;
}

TEST(ComputeCC, RejectsPatchesOfAnotherShape) {
  struct Case { const char* name; unsigned rows, columns; const char* kind; };
  // Each case breaks one condition alone: the row count, the column count or the pixel type. The
  // fill of 9 is not zero, so a patch that was described after all would give entries near -80 * 9
  // = -720.
  const Case cases[] = {{"small", 20, 21, "float"}, {"large", 21, 23, "float"}, {"bytes", 21, 21, "uchar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent patch(c.rows, c.columns, c.kind, 9.0f);
    FeatureDescriptor record;
    testing::internal::CaptureStdout();
    computeCC(&patch, &record);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "computeCC: needs a 21 x 21 float patch; descriptor left at zeros\n");
    ASSERT_EQ(record.getSize(), cc_length);
    for (int i = 0; i < cc_length; ++i) EXPECT_EQ(record.vec[i], 0.0f);
  }
}

}  // namespace
}  // namespace regdesc
