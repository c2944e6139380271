/*
 * Checks where samples land in the log-polar histogram and how much of their weight arrives. The
 * fixture tests light a single pixel, run the full sampler and compare sums over rings or sectors,
 * so they don't depend on how a share is split in the other directions. The remaining tests call
 * the distribution step directly with chosen positions, or feed input that must add nothing. The
 * fixture writes ones into the thread's shared patch mask before and after its tests, so that a
 * unit pixel enters with weight 1.
 */
#include <regdesc/descriptors/log_polar_sampler.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <regdesc/descriptors/patch_mask.h>

namespace regdesc {
namespace {

constexpr int rings = 3, sectors = 4, bins = 8;
constexpr int length = rings * sectors * bins;  // 96

// A 21 x 21 edge map with one pixel set, orientations 0, under the start-up mask of ones.
class LogPolarTest : public ::testing::Test {
 protected:
  void SetUp() override { patch_mask->set(1.0f); }
  void TearDown() override { patch_mask->set(1.0f); }

  // The edge map is cleared first, so a second call within one test doesn't carry over the earlier
  // pixel.
  std::vector<float> sampleOne(int row, int col, float angle = 0) {
    weight_.set(0.0f);
    weight_.floatGray[row][col] = 1.0f;
    std::vector<float> vec(length, 0.0f);
    KeyLogPolSample(vec.data(), &weight_, &orientation_, angle, bins, rings, sectors);
    return vec;
  }
  // A ring takes up 4 * 8 = 32 consecutive entries; ring 2 is 64 .. 95.
  static float ringSum(const std::vector<float>& vec, int ring) {
    float sum = 0;
    for (int i = ring * sectors * bins; i < (ring + 1) * sectors * bins; ++i) sum += vec[i];
    return sum;
  }
  // The entries of one sector are scattered, one block of 8 in each ring, hence the double loop.
  static float sectorSum(const std::vector<float>& vec, int sector) {
    float sum = 0;
    for (int r = 0; r < rings; ++r)
      for (int o = 0; o < bins; ++o) sum += vec[(r * sectors + sector) * bins + o];
    return sum;
  }

  ImageContent weight_{21, 21, "float", 0.0f};
  ImageContent orientation_{21, 21, "float", 0.0f};
};

// At the centre rho = 0 gives ring position exactly 0, so the fraction is 0 and ring 1 receives
// nothing.
TEST_F(LogPolarTest, CentreFallsIntoRingZero) {
  const std::vector<float> vec = sampleOne(10, 10);
  EXPECT_FLOAT_EQ(ringSum(vec, 0), 1.0f);
  EXPECT_EQ(ringSum(vec, 1), 0.0f);
  EXPECT_EQ(ringSum(vec, 2), 0.0f);
}

TEST_F(LogPolarTest, DistanceRSplitsBetweenRingTwoAndTheDroppedRingThree) {
  const std::vector<float> vec = sampleOne(10, 20);  // dx = R = 10
  const float q = 3 * std::log(2.0f);               // 2.079
  EXPECT_EQ(ringSum(vec, 0), 0.0f);
  EXPECT_EQ(ringSum(vec, 1), 0.0f);
  // The position lies 0.079 past ring 2, so ring 2 keeps 0.921 and the remainder is dropped.
  EXPECT_NEAR(ringSum(vec, 2), 1 - (q - 2), 1e-5);  // about 92 %
}

TEST_F(LogPolarTest, DirectionPiWrapsToSectorZero) {
  const std::vector<float> vec = sampleOne(10, 0);  // dx = -R, dy = 0: phi = pi
  EXPECT_NEAR(sectorSum(vec, 0), ringSum(vec, 2), 1e-5);
  EXPECT_NEAR(sectorSum(vec, 3), 0.0f, 1e-5);
  // Straight down (dy = +R): phi = pi / 2, sector position 3.
  const std::vector<float> down = sampleOne(20, 10);
  // The comparison is with the ring sum, not with 1, because part of the weight is lost beyond the
  // last ring.
  EXPECT_NEAR(sectorSum(down, 3), ringSum(down, 2), 1e-5);
}

TEST(PlaceInLogPolIndex, OrientationsAndSectorsWrapRingsDoNot) {
  std::vector<float> vec(length, 0.0f);
  // Ring 2.5, sector 3.5, orientation bin 7.5: half of each share wraps or drops.
  const float ori = static_cast<float>(7.5 * 6.2831853072 / 8);
  // Weight 8 split evenly over 2 x 2 x 2 entries makes each share 1, so the expected values can be
  // read off directly.
  PlaceInLogPolIndex(vec.data(), 8.0f, ori, 2.5f, 3.5f, bins, rings, sectors);
  float total = 0;
  for (const float v : vec) total += v;
  EXPECT_NEAR(total, 4.0f, 1e-5);  // the ring-3 half is dropped
  // The four shares that remain are entries 95, 88, 71 and 64.
  EXPECT_NEAR(vec[(2 * sectors + 3) * bins + 7], 1.0f, 1e-5);
  EXPECT_NEAR(vec[(2 * sectors + 3) * bins + 0], 1.0f, 1e-5);
  EXPECT_NEAR(vec[(2 * sectors + 0) * bins + 7], 1.0f, 1e-5);
  EXPECT_NEAR(vec[(2 * sectors + 0) * bins + 0], 1.0f, 1e-5);
}

TEST(PlaceInLogPolIndex, MoreThanEightOrientationBinsAddNothing) {
  std::vector<float> vec(length, 0.0f);
  PlaceInLogPolIndex(vec.data(), 1.0f, 1.0f, 0.5f, 0.5f, 9, rings, sectors);
  for (const float v : vec) EXPECT_EQ(v, 0.0f);
}

// No mask set-up is needed: the patch is refused on its size before a mask value is read. The test
// relies on the mask being smaller than 23 on a side.
TEST(KeyLogPolSample, PatchLargerThanTheMaskAddsNothing) {
  ImageContent weight(23, 23, "float", 1.0f), orientation(23, 23, "float", 0.0f);
  std::vector<float> vec(length, 0.0f);
  ::testing::internal::CaptureStdout();
  KeyLogPolSample(vec.data(), &weight, &orientation, 0, bins, rings, sectors);
  const std::string message = ::testing::internal::GetCapturedStdout();
  // Exactly one line shows that the refusal is reported once for the patch, not once per pixel.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
  for (const float v : vec) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace regdesc
