/*
 * Checks the descriptor distances against sums small enough to work out by hand, so results are
 * compared exactly. The early-exit cases give entries known contributions, which lets the returned
 * value tell how many were summed. The angle cases start from single magnitude-angle pairs, go on
 * to several pairs, and end by capturing standard output for the diagnostic.
 */
#include <regdesc/support/distances.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace regdesc {
namespace {

TEST(DistEuc, SumOfSquaredDifferences) {
  float a[] = {1, 2, 3};
  float b[] = {1, 0, 6};
  // 0 + 4 + 9 = 13.
  EXPECT_EQ(distEuc(a, b, 3), 13.0f);
  EXPECT_EQ(distEuc(a, b, 0), 0.0f);
  EXPECT_EQ(distEucSqrt(a, b, 3), std::sqrt(13.0f));
  EXPECT_EQ(distEucSqrt(a, b, -1), 0.0f);
}

// The partial sums show where the early-exit form stopped.
TEST(DistEuc, EarlyExitReturnsThePartialSum) {
  std::vector<float> a(40, 0.0f);
  std::vector<float> b(40, 1.0f);
  EXPECT_EQ(distEuc(a.data(), b.data(), 40, 0.0f), 10.0f);
  // The limit test is strict: the sum after 10 entries is 10, which does not exceed 10, so summing
  // goes on to 25 entries.
  EXPECT_EQ(distEuc(a.data(), b.data(), 40, 10.0f), 25.0f);
  EXPECT_EQ(distEuc(a.data(), b.data(), 40, 25.0f), 40.0f);
  EXPECT_EQ(distEuc(a.data(), b.data(), 40, 1e9f), distEuc(a.data(), b.data(), 40));
  b[0] = 5.0f;
  // The first ten entries give 5 * 5 + 9 * 1 = 34.
  EXPECT_EQ(distEuc(a.data(), b.data(), 40, 0.0f), 25.0f + 9.0f);
}

TEST(DistEuc, EarlyExitOnShortVectorsReadsOnlyTheirEntries) {
  std::vector<float> a(12, 0.0f);
  std::vector<float> b(12, 2.0f);
  // With n = 12 the second stage ends at 12 instead of 25 and the third is empty: 12 * 4 = 48.
  EXPECT_EQ(distEuc(a.data(), b.data(), 12, 1e9f), 48.0f);
  EXPECT_EQ(distEuc(a.data(), b.data(), 3, 1e9f), 12.0f);
}

TEST(DistCSift1, AgreeingAnglesCompareMagnitudes) {
  const float pi = std::numbers::pi_v<float>;
  const struct {
    const char* name;
    float a[2];
    float b[2];
    float expected;
  } cases[] = {
      {"same_angle", {3, 1}, {1, 1}, 4},
      {"small_angle_difference", {3, 0.1f}, {1, 0.3f}, 4},
      {"opposite_angles", {3, 0}, {1, pi}, 10},
      {"wrap_around", {3, -3.1f}, {1, 3.1f}, 4},
      {"similarity_at_most_0.8", {3, 0}, {1, pi * 0.21f}, 10},
  };
  // Agreeing angles give (3 - 1)^2 = 4, others 9 + 1 = 10. In wrap_around the difference 6.2 is at
  // least pi and folds to about 0.083, a similarity near 0.97.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float a[] = {c.a[0], c.a[1]};
    float b[] = {c.b[0], c.b[1]};
    EXPECT_EQ(distCSift1(a, b, 2), c.expected);
  }
}

TEST(DistCSift1, SumsPairsAndReportsAnglesOutOfRange) {
  float a[] = {1, 0, 2, 0, 7};
  float b[] = {0, 0, 0, 0, 9};
  EXPECT_EQ(distCSift1(a, b, 4), 5.0f);
  EXPECT_EQ(distCSift1(a, b, 5), 5.0f);  // the unpaired last value is not read
  EXPECT_EQ(distCSift1(a, b, 0), 0.0f);
  float c[] = {1, 0};
  float d[] = {1, 20};
  // A difference of 20 folds to about -13.7, so the similarity is about 5.4, above 1.
  testing::internal::CaptureStdout();
  distCSift1(c, d, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nangle error in distCSift\n");
}

}  // namespace
}  // namespace regdesc
