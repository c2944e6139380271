/*
 * Checks the list statistics against small inputs whose results can be worked out by hand. Tables
 * of named cases cover the median and the histogram, and single calls cover the rest. Besides the
 * plain results, the tests fix what happens with empty lists, NaN, positions or start indices
 * outside the list, and ties. The median tests also compare the list afterwards, because the call
 * shortens it to the values it kept.
 */
#include <regdesc/support/statistics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace regdesc {
namespace {

TEST(MinMaxMean, SimpleValues) {
  std::vector<float> v = {3, -1, 7, 2};
  EXPECT_EQ(min(v), -1.0f);
  EXPECT_EQ(max(v), 7.0f);
  EXPECT_EQ(mean(v), 2.75f);
  std::vector<float> empty;
  EXPECT_TRUE(std::isnan(min(empty)));
  EXPECT_TRUE(std::isnan(max(empty)));
  EXPECT_TRUE(std::isnan(mean(empty)));
}

// For "five", 5 - 5/2 = 3 values are kept, {1, 2, 3}, and the result is (2 + 3) / 2 = 2.5.
TEST(Median, MeanOfTheTwoLargestOfTheSmallerHalf) {
  const struct {
    const char* name;
    std::vector<float> input;
    float expected;
    std::vector<float> kept;
  } cases[] = {
      {"four", {5, 1, 4, 2}, 1.5f, {1, 2}},
      {"three", {3, 9, 1}, 2.0f, {1, 3}},
      {"five", {5, 4, 3, 2, 1}, 2.5f, {1, 2, 3}},
      {"two", {8, 2}, 5.0f, {2}},
      {"two_equal", {4, 4}, 4.0f, {4}},
      {"one", {7}, 0.0f, {7}},
      {"empty", {}, 0.0f, {}},
      {"negative_zero_kept_in_order", {0.0f, -0.0f, 5, 6}, 0.0f, {0.0f, -0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> v = c.input;
    EXPECT_EQ(median(v), c.expected);
    ASSERT_EQ(v.size(), c.kept.size());
    for (std::size_t i = 0; i < v.size(); i++) {
      EXPECT_EQ(v[i], c.kept[i]);
      // 0.0f and -0.0f compare equal, so only the sign bit shows that their order was kept.
      EXPECT_EQ(std::signbit(v[i]), std::signbit(c.kept[i])) << "at " << i;
    }
  }
}

// NaN is never smaller than a value, so it is taken out only when it comes first.
TEST(Median, NotANumberFollowsTheExtractionOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> v = {3, nan, 1, 2};
  EXPECT_EQ(median(v), 1.5f);
  EXPECT_EQ(v, (std::vector<float>{1, 2}));
  // No comparison with the leading NaN is true, so it is taken out first, then 1; their mean is
  // NaN.
  std::vector<float> w = {nan, 3, 1, 2};
  EXPECT_TRUE(std::isnan(median(w)));
  ASSERT_EQ(w.size(), 2u);
  EXPECT_TRUE(std::isnan(w[0]));
  EXPECT_EQ(w[1], 1.0f);
}

TEST(Median2, InterpolatesBetweenNeighbours) {
  std::vector<float> v = {1, 2, 3, 4};
  EXPECT_EQ(median2(v, 0.5f), 3.0f);
  // Position 4 * 0.375 = 1.5 lies halfway between the values 2 and 3.
  EXPECT_EQ(median2(v, 0.375f), 2.5f);
  EXPECT_EQ(median2(v, 0.0f), 1.0f);
  EXPECT_EQ(median2(v, 1.0f), 4.0f);  // clamped to the last value
  EXPECT_EQ(median2(v, -1.0f), 1.0f);
  std::vector<float> empty;
  EXPECT_TRUE(std::isnan(median2(empty, 0.5f)));
}

TEST(Hist, PercentagesOfAllValues) {
  const struct {
    const char* name;
    std::vector<float> values;
    float lo, hi;
    int nbins;
    std::vector<float> expected;
  } cases[] = {
      {"two_bins", {0, 1, 2, 3}, 0, 4, 2, {50, 50}},
      {"values_below_lo_count_in_the_total", {-5, 0, 1, 2}, 0, 4, 2, {50, 25}},
      {"stops_after_the_last_value_below_hi", {0, 0.5f, 9}, 0, 4, 4, {2.0f / 3.0f * 100}},
      {"empty_bin_between", {0, 3.5f}, 0, 4, 4, {50, 0, 0, 50}},
      {"nothing_in_range", {5, 6}, 0, 4, 2, {}},
      {"no_bins", {1, 2}, 0, 4, 0, {}},
      {"negative_bins", {1, 2}, 0, 4, -3, {}},
      {"empty_list", {}, 0, 4, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> v = c.values;
    EXPECT_EQ(hist(v, c.lo, c.hi, c.nbins), c.expected);
  }
}

// A bin width lost to rounding and an unordered value end the loop.
TEST(Hist, AlwaysEnds) {
  // Floats near 1e8 are 8 apart, so adding a width of 32 / 100000 leaves the edge where it was,
  // and the loop ends after one bin.
  std::vector<float> v = {1e8f, 1e8f + 8, 1e8f + 16};
  EXPECT_FALSE(hist(v, 1e8f, 1e8f + 32, 100000).empty());
  // The NaN is never below an edge, so counting stays stuck there; the edges 0.5, 1, 1.5 and 2
  // give four bins before hi ends the loop.
  std::vector<float> w = {0, std::numeric_limits<float>::quiet_NaN(), 1};
  EXPECT_EQ(hist(w, 0, 2, 4).size(), 4u);
}

TEST(GetScaleIndex, SearchDirectionFollowsTheSignOfTheLogScale) {
  EXPECT_EQ(getScaleIndex(1, {0, 0.5f, 1}, 0), 0);
  EXPECT_EQ(getScaleIndex(std::exp(0.9f), {0, 0.5f, 1}, 0), 2);
  EXPECT_EQ(getScaleIndex(std::exp(0.9f), {0, 0.5f, 1}, 3), -1);
  // Equal distances: the first wins forward, the last backward.
  EXPECT_EQ(getScaleIndex(std::exp(0.5f), {0, 0.25f, 0.75f}, 0), 1);
  EXPECT_EQ(getScaleIndex(std::exp(-0.5f), {-0.75f, -0.25f, 0}, 3), 1);
  EXPECT_EQ(getScaleIndex(0.5f, {-1, -0.5f}, 0), -1);
  // ln(0.5) is about -0.69. The backward search begins at the last index, 1, whose distance 0.19
  // beats the 0.31 of index 0.
  EXPECT_EQ(getScaleIndex(0.5f, {-1, -0.5f}, 9), 1);           // start beyond the list
  EXPECT_EQ(getScaleIndex(std::exp(0.9f), {0.5f, 1}, -4), 1);  // start before the list
}

}  // namespace
}  // namespace regdesc
