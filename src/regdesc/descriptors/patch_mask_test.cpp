#include <regdesc/descriptors/patch_mask.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

namespace regdesc {
namespace {

// patch_mask is shared by the tests of this thread: every test leaves it as it found it
// (all ones).
class PatchMaskTest : public testing::Test {
 protected:
  void TearDown() override { patch_mask->set(1.0f); }
};

TEST_F(PatchMaskTest, StartsAsTwentyOneSquareOfOnes) {
  ASSERT_EQ(patch_mask->width, 21u);
  ASSERT_EQ(patch_mask->height, 21u);
  for (unsigned i = 0; i < patch_mask->size; ++i) EXPECT_EQ(patch_mask->floatGray[0][i], 1.0f);
}

TEST_F(PatchMaskTest, InitPatchMaskMakesAGaussianDisc) {
  initPatchMask(21);
  float* const* mask = patch_mask->floatGray;
  EXPECT_EQ(mask[10][10], 1.0f);
  EXPECT_FLOAT_EQ(mask[10][19], std::exp(-81.0f / 90.0f));
  EXPECT_EQ(mask[10][20], 0.0f);
  EXPECT_EQ(mask[0][0], 0.0f);
  EXPECT_EQ(mask[20][20], 0.0f);
  EXPECT_EQ(mask[0][20], 0.0f);
  EXPECT_EQ(mask[20][0], 0.0f);
}

TEST_F(PatchMaskTest, InitPatchMaskOfASmallSizeFillsOnlyItsCorner) {
  initPatchMask(5);  // a = 2, r^2 = 4, d = 3.6
  float* const* mask = patch_mask->floatGray;
  EXPECT_EQ(mask[2][2], 1.0f);
  EXPECT_EQ(mask[2][3], std::exp(-1.0f / static_cast<float>(0.9 * 4)));
  EXPECT_EQ(mask[2][4], 0.0f);  // u^2 + v^2 = r^2 lies outside the disc
  EXPECT_EQ(mask[0][0], 0.0f);
  EXPECT_EQ(mask[5][5], 1.0f);  // beyond the corner the mask keeps its ones
  EXPECT_EQ(mask[20][20], 1.0f);
}

TEST_F(PatchMaskTest, InitPatchMaskRejectsSizesOutsideTheMask) {
  for (const int size : {0, -3, 22, 1000}) {
    SCOPED_TRACE(size);
    testing::internal::CaptureStdout();
    initPatchMask(size);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "initPatchMask: size " + std::to_string(size) +
                          " is outside 1 .. 21; mask unchanged\n");
    for (unsigned i = 0; i < patch_mask->size; ++i) ASSERT_EQ(patch_mask->floatGray[0][i], 1.0f);
  }
}

// A thread sees its own mask: all ones, whatever another thread made of its mask.
TEST_F(PatchMaskTest, EveryThreadStartsWithAMaskOfOnes) {
  initPatchMask(21);
  float corner = -1, centre = -1;
  std::thread other([&] {
    corner = patch_mask->floatGray[0][0];
    centre = patch_mask->floatGray[10][10];
    initPatchMask(21);  // changes only the other thread's mask
  });
  other.join();
  EXPECT_EQ(corner, 1.0f);
  EXPECT_EQ(centre, 1.0f);
  EXPECT_EQ(patch_mask->floatGray[0][0], 0.0f);  // this thread's disc is untouched
}

TEST_F(PatchMaskTest, ResetPutsBackTheMaskOfOnes) {
  initPatchMask(21);
  resetPatchMask();
  for (unsigned i = 0; i < patch_mask->size; ++i) EXPECT_EQ(patch_mask->floatGray[0][i], 1.0f);
}

TEST_F(PatchMaskTest, NormalizeGivesMean128AndDeviation50) {
  ImageContent patch(21, 21, "float", 0.0f);
  for (unsigned i = 0; i < patch.size; ++i) patch.floatGray[0][i] = static_cast<float>(i % 2) * 10.0f;
  normalize(&patch, 10, 10, 10.0f);
  double sum = 0, sum2 = 0;
  for (unsigned i = 0; i < patch.size; ++i) {
    sum += patch.floatGray[0][i];
    sum2 += patch.floatGray[0][i] * patch.floatGray[0][i];
  }
  const double mean = sum / patch.size;
  EXPECT_NEAR(mean, 128.0, 0.2);
  EXPECT_NEAR(std::sqrt(sum2 / patch.size - mean * mean), 50.0, 0.2);
}

TEST_F(PatchMaskTest, NormalizeClampsToByteRange) {
  ImageContent patch(21, 21, "float", 0.0f);
  patch.floatGray[10][10] = 1000.0f;  // one outlier: far above 255 after scaling
  patch.floatGray[0][0] = -1000.0f;
  normalize(&patch, 10, 10, 10.0f);
  EXPECT_EQ(patch.floatGray[10][10], 255.0f);
  EXPECT_EQ(patch.floatGray[0][0], 0.0f);
}

TEST_F(PatchMaskTest, FlatPatchBecomesMidGrey) {
  ImageContent patch(21, 21, "float", 42.0f);
  normalize(&patch, 10, 10, 10.0f);
  for (unsigned i = 0; i < patch.size; ++i) EXPECT_EQ(patch.floatGray[0][i], 128.0f);
}

// The float mean of 441 equal values is often not the value (0.1 sums to a mean 1 ulp
// off), which once left a deviation of about 1e-6 and mapped the patch to 178 or 78
// everywhere. Under both masks, such patches are flat.
TEST_F(PatchMaskTest, FlatPatchOfAnyValueBecomesMidGrey) {
  const float values[] = {0.1f, 37.0120621f, 200.3f, 0.0f, 1e6f, -5.0f, 254.99f, 1e-20f};
  for (const bool gaussianMask : {false, true}) {
    if (gaussianMask) initPatchMask(21);
    for (const float value : values) {
      SCOPED_TRACE(testing::Message() << "value " << value << " gaussian mask " << gaussianMask);
      ImageContent patch(21, 21, "float", value);
      normalize(&patch, 10, 10, 10.0f);
      for (unsigned i = 0; i < patch.size; ++i) ASSERT_EQ(patch.floatGray[0][i], 128.0f) << i;
    }
  }
}

// A contrast below one grey level is still a contrast: one pixel 0.25 above 200 is
// stretched like any other patch (it lies 20.95 deviations above the mean; the rest lie
// 1 / sqrt(440) below it, up to the rounding of the float mean).
TEST_F(PatchMaskTest, SmallButRealContrastIsStillNormalised) {
  ImageContent patch(21, 21, "float", 200.0f);
  patch.floatGray[10][10] = 200.25f;
  normalize(&patch, 10, 10, 10.0f);
  EXPECT_EQ(patch.floatGray[10][10], 255.0f);
  EXPECT_NEAR(patch.floatGray[0][0], 128.0f - 50.0f / std::sqrt(440.0f), 0.05f);
  ImageContent ramp(21, 21, "float", 0.0f);
  for (unsigned i = 0; i < ramp.size; ++i) ramp.floatGray[0][i] = 1000.0f + 0.05f * static_cast<float>(i % 21);
  normalize(&ramp, 10, 10, 10.0f);
  EXPECT_LT(ramp.floatGray[0][0], 60.0f);
  EXPECT_GT(ramp.floatGray[0][20], 196.0f);
}

// Deviation = sqrt(mean squared deviation): values 0 and 10 in equal numbers have mean
// 5 and deviation 5, so they map exactly to 128 -+ 50.
TEST_F(PatchMaskTest, NormalizeDividesTheSquaredDeviationsByTheirCount) {
  patch_mask->set(0.0f);
  patch_mask->floatGray[3][3] = 1.0f;
  patch_mask->floatGray[3][4] = 0.5f;
  ImageContent patch(21, 21, "float", 7.0f);
  patch.floatGray[3][3] = 0.0f;
  patch.floatGray[3][4] = 10.0f;
  normalize(&patch, 10, 10, 10.0f);
  EXPECT_EQ(patch.floatGray[3][3], 78.0f);
  EXPECT_EQ(patch.floatGray[3][4], 178.0f);
  EXPECT_EQ(patch.floatGray[0][0], 148.0f);  // unmasked pixels are mapped too: 7 -> 128 + 20
}

TEST_F(PatchMaskTest, PatchWithoutMaskedPixelsBecomesMidGrey) {
  patch_mask->set(0.0f);
  ImageContent patch(21, 21, "float", 0.0f);
  for (unsigned i = 0; i < patch.size; ++i) patch.floatGray[0][i] = static_cast<float>(i);
  normalize(&patch, 10, 10, 10.0f);
  for (unsigned i = 0; i < patch.size; ++i) EXPECT_EQ(patch.floatGray[0][i], 128.0f);
}

TEST_F(PatchMaskTest, NormalizeLeavesAPatchLargerThanTheMaskUnchanged) {
  ImageContent patch(21, 22, "float", 0.0f);
  for (unsigned i = 0; i < patch.size; ++i) patch.floatGray[0][i] = static_cast<float>(i % 7);
  testing::internal::CaptureStdout();
  normalize(&patch, 10, 10, 10.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "normalize: a 21 x 22 patch exceeds the 21 x 21 patch mask; patch unchanged\n");
  for (unsigned i = 0; i < patch.size; ++i) EXPECT_EQ(patch.floatGray[0][i], static_cast<float>(i % 7));
}

TEST_F(PatchMaskTest, NormalizeOfASmallerPatchUsesTheMaskCorner) {
  ImageContent patch(3, 3, "float", 0.0f);
  patch.floatGray[1][1] = 9.0f;  // mean 1, squared deviations 64 + 8 * 1 = 72 over 9: sigma sqrt(8)
  normalize(&patch, 1, 1, 1.0f);
  EXPECT_EQ(patch.floatGray[1][1], 255.0f);  // 128 + 8 * 50 / sqrt(8) = 269.4, clamped
  EXPECT_FLOAT_EQ(patch.floatGray[0][0], 128.0f - 50.0f / std::sqrt(8.0f));
}

TEST_F(PatchMaskTest, NormalizeUsesOnlyMaskedPixelsForTheStatistics) {
  initPatchMask(21);
  ImageContent patch(21, 21, "float", 0.0f);
  for (unsigned r = 0; r < 21; ++r)
    for (unsigned c = 0; c < 21; ++c) patch.floatGray[r][c] = static_cast<float>(c);
  patch.floatGray[0][0] = 5000.0f;  // a corner, outside the disc: must not shift the mean
  normalize(&patch, 10, 10, 10.0f);
  EXPECT_FLOAT_EQ(patch.floatGray[10][10], 128.0f);
}

// initPatchMask and normalize on a mask of their own never touch patch_mask.
TEST_F(PatchMaskTest, GivenMaskIsFilledAndReadInsteadOfPatchMask) {
  ImageContent disc(21, 21, "float", 1.0f);
  initPatchMask(disc, 21);
  EXPECT_EQ(patch_mask->floatGray[0][0], 1.0f);
  initPatchMask(21);
  for (unsigned r = 0; r < 21; ++r)
    for (unsigned c = 0; c < 21; ++c) ASSERT_EQ(disc.floatGray[r][c], patch_mask->floatGray[r][c]);
  patch_mask->set(1.0f);

  // A corner outside the disc holds an extreme value: only the all-ones mask counts it.
  const auto ramp = [](ImageContent& p) {
    for (unsigned r = 0; r < 21; ++r)
      for (unsigned c = 0; c < 21; ++c) p.floatGray[r][c] = static_cast<float>(r + c);
    p.floatGray[0][0] = 5000.0f;
  };
  ImageContent withDisc(21, 21, "float"), withOnes(21, 21, "float"), withGlobal(21, 21, "float");
  ramp(withDisc);
  ramp(withOnes);
  ramp(withGlobal);
  normalize(&withDisc, disc);
  normalize(&withOnes, 0, 0, 0.0f);  // patch_mask, all ones
  initPatchMask(21);
  normalize(&withGlobal, 0, 0, 0.0f);
  EXPECT_NE(withDisc.floatGray[10][10], withOnes.floatGray[10][10]);
  for (unsigned r = 0; r < 21; ++r)
    for (unsigned c = 0; c < 21; ++c)
      ASSERT_EQ(withDisc.floatGray[r][c], withGlobal.floatGray[r][c]) << r << ", " << c;
}

// A mask smaller than the size asked for is left as it is, with a line.
TEST_F(PatchMaskTest, InitPatchMaskRefusesAMaskSmallerThanTheSize) {
  ImageContent small(5, 5, "float", 2.0f);
  testing::internal::CaptureStdout();
  initPatchMask(small, 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "initPatchMask: size 7 does not fit the 5 x 5 mask; mask unchanged\n");
  EXPECT_EQ(small.floatGray[2][2], 2.0f);
}

}  // namespace
}  // namespace regdesc
