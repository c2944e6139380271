/*
 * Checks matchDescriptors against a slow reference and against hand-computed cases. randomSets
 * makes reproducible sets with many ties, referenceMatches computes the expected matches from a
 * full distance table, and expectSameMatches compares them with the matcher's bit for bit. This is
 * repeated over sizes, thread counts, mutual matching and vector levels, for byte and float
 * distances. The remaining tests use small sets whose distances can be followed by hand, and
 * invalid input with its exact message. A change to the distance or tie rules must be made in the
 * reference too.
 */
#include <regdesc/matching/descriptor_matching.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <regdesc/matching/distance_kernel.h>
#include <regdesc/testing/scoped_simd_level.h>

namespace regdesc {
namespace {

// Squared distances as the matcher defines them: exact integers for byte sets, the
// in-order float sum otherwise.
double squaredDistance(const DescriptorSet& s1, std::size_t i, const DescriptorSet& s2, std::size_t j,
                       bool bytes) {
  const std::size_t n = static_cast<std::size_t>(s1.length);
  if (bytes) {
    // 64 bits leave the reference free of any limit on the descriptor length that a 32-bit sum
    // would bring.
    std::int64_t sum = 0;
    for (std::size_t k = 0; k < n; ++k) {
      const std::int64_t d = std::int64_t{s1.bytes[i * n + k]} - s2.bytes[j * n + k];
      sum += d * d;
    }
    return static_cast<double>(sum);
  }
  // The sum stays in float and runs in index order, because each rounding has to fall as it does
  // in the matcher; a double sum would differ in the last bits.
  float sum = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const float d = s1.values[i * n + k] - s2.values[j * n + k];
    sum += d * d;
  }
  return sum;
}

// The plain double loop: every pair, first = lowest index at the smallest distance,
// second = smallest distance of every other candidate; then the tests.
std::vector<DescriptorMatch> referenceMatches(const DescriptorSet& s1, const DescriptorSet& s2,
                                              const MatchOptions& options, bool bytes) {
  const std::size_t n1 = s1.count(), n2 = s2.count();
  // The whole table is kept because the mutual test below reads it by column, across all rows of
  // set 1.
  std::vector<std::vector<double>> d(n1, std::vector<double>(n2));
  for (std::size_t i = 0; i < n1; ++i)
    for (std::size_t j = 0; j < n2; ++j) d[i][j] = squaredDistance(s1, i, s2, j, bytes);
  std::vector<DescriptorMatch> matches;
  // Without the n2 test an empty set 2 would still take candidate 0 as best and read past an empty
  // row.
  for (std::size_t i = 0; i < n1 && n2 > 0; ++i) {
    // The strict comparison keeps the earlier candidate on a tie, which gives the lowest index.
    std::size_t best = 0;
    for (std::size_t j = 1; j < n2; ++j)
      if (d[i][j] < d[i][best]) best = j;
    // -1 means no second yet and cannot be a squared distance. Only the index of the best is left
    // out, so a duplicate of the best yields an equal second.
    double second = -1;
    for (std::size_t j = 0; j < n2; ++j)
      if (j != best && (second < 0 || d[i][j] < second)) second = d[i][j];
    // Evaluated from left to right, hence (R * R) * second, the same rounding order as in the
    // matcher; R * (R * second) could decide a borderline case differently.
    if (options.ratio && second >= 0 && !(d[i][best] < *options.ratio * *options.ratio * second)) continue;
    // Looks for the row of set 1 nearest to the chosen descriptor, lowest index first, before the
    // other tests have dropped any row.
    if (options.mutual) {
      std::size_t reverse = 0;
      for (std::size_t k = 1; k < n1; ++k)
        if (d[k][best] < d[reverse][best]) reverse = k;
      if (reverse != i) continue;
    }
    if (options.maxDistance && !(std::sqrt(d[i][best]) <= *options.maxDistance)) continue;
    matches.push_back({i, best, std::sqrt(d[i][best]), second >= 0 ? std::sqrt(second) : no_second_distance});
  }
  return matches;
}

void expectSameMatches(const std::vector<DescriptorMatch>& expected,
                       const std::vector<DescriptorMatch>& actual) {
  // A fatal check, since the loop indexes both vectors by the expected size.
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t m = 0; m < expected.size(); ++m) {
    SCOPED_TRACE("match " + std::to_string(m));
    EXPECT_EQ(expected[m].index1, actual[m].index1);
    EXPECT_EQ(expected[m].index2, actual[m].index2);
    // Compared exactly, without a tolerance: the distances are promised to the last bit.
    EXPECT_EQ(expected[m].distance, actual[m].distance);
    EXPECT_EQ(expected[m].secondDistance, actual[m].secondDistance);
  }
}

// Random descriptors (fixed seed) in which some rows repeat earlier rows of either set,
// so that exact ties occur for the first and for the second neighbour. Byte sets take
// integers 0..255; float sets values of both signs with fractions.
struct RandomSets {
  DescriptorSet set1, set2;
};

// Set 2 is filled first because set 1 copies rows from it. The order of the draws is part of the
// result: one more draw anywhere changes all later values for a given seed.
RandomSets randomSets(std::size_t n1, std::size_t n2, int length, bool bytes, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byteValue(0, 255);
  std::uniform_real_distribution<float> floatValue(-2.0f, 2.0f);
  std::uniform_int_distribution<int> percent(0, 99);
  const std::size_t n = static_cast<std::size_t>(length);
  std::vector<float> v2(n2 * n), v1(n1 * n);
  const auto fill = [&](std::vector<float>& values, std::size_t row) {
    for (std::size_t k = 0; k < n; ++k) {
      values[row * n + k] = bytes ? static_cast<float>(byteValue(generator)) : floatValue(generator);
    }
  };
  for (std::size_t j = 0; j < n2; ++j) {
    fill(v2, j);
    // The test j > 0 comes first, as row 0 has no earlier row and j - 1 would wrap around.
    if (j > 0 && percent(generator) < 20) {  // a duplicate of an earlier row of set 2
      const std::size_t source = std::uniform_int_distribution<std::size_t>(0, j - 1)(generator);
      std::copy_n(v2.begin() + source * n, n, v2.begin() + j * n);
    }
  }
  for (std::size_t i = 0; i < n1; ++i) {
    fill(v1, i);
    // Such a row has distance 0 to its source; if the source also has a duplicate in set 2, first
    // and second are both 0 and the lower index must win.
    if (n2 > 0 && percent(generator) < 25) {  // a copy of a row of set 2
      const std::size_t source = std::uniform_int_distribution<std::size_t>(0, n2 - 1)(generator);
      std::copy_n(v2.begin() + source * n, n, v1.begin() + i * n);
    } else if (i > 0 && percent(generator) < 10) {  // a copy of an earlier row of set 1
      // Equal rows of set 1 are equally near to everything, so the mutual test has to settle on
      // the lower row.
      const std::size_t source = std::uniform_int_distribution<std::size_t>(0, i - 1)(generator);
      std::copy_n(v1.begin() + source * n, n, v1.begin() + i * n);
    }
  }
  return {descriptorSetFromValues(length, std::move(v1)), descriptorSetFromValues(length, std::move(v2))};
}

// For valid input only: a refusal is recorded as a test failure with its message, and the caller
// goes on with an empty list.
std::vector<DescriptorMatch> match(const DescriptorSet& s1, const DescriptorSet& s2,
                                   const MatchOptions& options) {
  std::vector<DescriptorMatch> matches;
  std::string message;
  EXPECT_TRUE(matchDescriptors(s1, s2, options, matches, message)) << message;
  return matches;
}

// The counts choose the padding and the split into tasks. 45 columns are padded to 64, while 64
// need none. 300 rows become 4 tasks of at most 75 rows on one thread and 8 of at most 38 on two.
struct SizeCase {
  const char* name;
  std::size_t n1, n2;
  int length;
};
// Counts around the panel's 16-descriptor groups and 32-column padding, row counts
// that leave rows outside the register blocks and tasks, odd lengths (a padded int16
// pair), and a set 2 spread over several cache tiles (the last one partial).
const SizeCase size_cases[] = {
    {"one_by_two", 1, 2, 8},         {"odd_length", 7, 45, 5}, {"sift_sized", 67, 93, 128},
    {"full_panel", 33, 64, 16},      {"long", 20, 40, 301},    {"many_rows", 300, 17, 24},
    {"several_tiles", 40, 300, 128},
};

TEST(MatchDescriptors, ByteSetsEqualThePlainLoopForEveryThreadCount) {
  for (const SizeCase& c : size_cases) {
    SCOPED_TRACE(c.name);
    const RandomSets sets = randomSets(c.n1, c.n2, c.length, true, 11);
    // Guards the purpose of the test: if either set were not byte-valued, the matcher would take
    // the float path and the integer kernels would go untested.
    ASSERT_TRUE(sets.set1.byteValued && sets.set2.byteValued);
    for (const bool mutual : {false, true}) {
      MatchOptions options;
      options.mutual = mutual;
      // Computed once per option set, outside the thread loop, because the thread count must not
      // change the result.
      const std::vector<DescriptorMatch> expected = referenceMatches(sets.set1, sets.set2, options, true);
      for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + (mutual ? " mutual" : ""));
        options.threads = threads;
        expectSameMatches(expected, match(sets.set1, sets.set2, options));
      }
    }
  }
}

TEST(MatchDescriptors, FloatSetsEqualThePlainLoopForEveryThreadCount) {
  for (const SizeCase& c : size_cases) {
    SCOPED_TRACE(c.name);
    const RandomSets sets = randomSets(c.n1, c.n2, c.length, false, 12);
    // Holds because the random values have fractions and both signs; otherwise the integer path
    // could be taken instead.
    ASSERT_FALSE(sets.set1.byteValued || sets.set2.byteValued);
    for (const bool mutual : {false, true}) {
      MatchOptions options;
      options.mutual = mutual;
      const std::vector<DescriptorMatch> expected = referenceMatches(sets.set1, sets.set2, options, false);
      for (const int threads : {1, 2, 3}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + (mutual ? " mutual" : ""));
        options.threads = threads;
        expectSameMatches(expected, match(sets.set1, sets.set2, options));
      }
    }
  }
}

TEST(MatchDescriptors, DuplicateRowsGiveTheLowerIndexAndAnEqualSecondDistance) {
  // Rows 1 and 3 of set 2 are the query itself; row 0 is farther.
  const DescriptorSet set1 = descriptorSetFromValues(2, {10, 10});
  // The squared distances to the query are 25, 0, 200 and 0. Index 1 wins the tie with index 3,
  // which then supplies the second distance 0.
  const DescriptorSet set2 = descriptorSetFromValues(2, {13, 14, 10, 10, 0, 0, 10, 10});
  const std::vector<DescriptorMatch> matches = match(set1, set2, MatchOptions());
  ASSERT_EQ(1u, matches.size());
  EXPECT_EQ(1u, matches[0].index2);
  EXPECT_EQ(0.0, matches[0].distance);
  EXPECT_EQ(0.0, matches[0].secondDistance);
}

TEST(MatchDescriptors, EveryVectorLevelGivesTheSameMatches) {
  const RandomSets byteSets = randomSets(45, 70, 128, true, 21);
  const RandomSets floatSets = randomSets(45, 70, 36, false, 22);
  MatchOptions options;
  // Both tests are on so that the reverse neighbours and the second distances of each level
  // influence which matches are kept.
  options.mutual = true;
  options.ratio = 0.9;
  const std::vector<DescriptorMatch> expectedBytes =
      referenceMatches(byteSets.set1, byteSets.set2, options, true);
  const std::vector<DescriptorMatch> expectedFloats =
      referenceMatches(floatSets.set1, floatSets.set2, options, false);
  // A set merges equal names, so two levels that ran the same kernels would leave it smaller than
  // the list of levels.
  std::set<std::string> targets;
  for (const SimdLevel level : test::availableSimdLevels()) {
    const std::string name = distanceKernelTarget(level);
    SCOPED_TRACE(name);
    targets.insert(name);
    options.level = level;
    expectSameMatches(expectedBytes, match(byteSets.set1, byteSets.set2, options));
    expectSameMatches(expectedFloats, match(floatSets.set1, floatSets.set2, options));
  }
  // Each level ran kernels of its own instruction set.
  EXPECT_EQ(test::availableSimdLevels().size(), targets.size()) << testing::PrintToString(targets);
}

// Hand-made sets on one axis (length 2, the second value 0): set 1 at 0, 10, 20;
// set 2 at 1, 4, 14, 28.
// Row 0: nearest 1 (d 1), second 4 (d 4), ratio 0.25. Row 1: nearest 14 (d 4), second
// 4 (d 6), ratio 0.667. Row 2: nearest 14 (d 6), second 28 (d 8), ratio 0.75 (exact in
// binary, as is its square). Nearest rows of set 2: 1 -> row 0, 14 -> row 1.
struct TestCase {
  const char* name;
  std::optional<double> ratio;
  bool mutual;
  std::optional<double> maxDistance;
  std::vector<std::size_t> kept;  // index1 of the kept matches
};

TEST(MatchDescriptors, RatioMutualAndDistanceTests) {
  const DescriptorSet set1 = descriptorSetFromValues(2, {0, 0, 10, 0, 20, 0});
  const DescriptorSet set2 = descriptorSetFromValues(2, {1, 0, 4, 0, 14, 0, 28, 0});
  // Worked on squares: at ratio 0.75 row 2 gives 36 < 0.5625 * 64 = 36, which is false, so it is
  // dropped; at 0.76 the right side is about 36.97 and it stays. Under the mutual test row 2 loses
  // 14 to row 1, which is 4 away instead of 6. In all_three row 1 passes the ratio test, 16 < 0.49
  // * 36 = 17.64, and the mutual test, but its distance 4 exceeds 3.
  const TestCase cases[] = {
      {"none", {}, false, {}, {0, 1, 2}},
      {"ratio_strict", 0.75, false, {}, {0, 1}},
      {"ratio_above", 0.76, false, {}, {0, 1, 2}},
      {"ratio_half", 0.5, false, {}, {0}},
      {"mutual", {}, true, {}, {0, 1}},
      {"max_distance_inclusive", {}, false, 4.0, {0, 1}},
      {"max_distance_0", {}, false, 0.0, {}},
      {"all_three", 0.7, true, 3.0, {0}},
  };
  for (const TestCase& c : cases) {
    SCOPED_TRACE(c.name);
    MatchOptions options;
    options.ratio = c.ratio;
    options.mutual = c.mutual;
    options.maxDistance = c.maxDistance;
    const std::vector<DescriptorMatch> matches = match(set1, set2, options);
    std::vector<std::size_t> kept;
    for (const DescriptorMatch& m : matches) kept.push_back(m.index1);
    EXPECT_EQ(c.kept, kept);
  }
  // The table above compares only index1; this run without tests also checks the neighbour and
  // both distances of row 2.
  const std::vector<DescriptorMatch> all = match(set1, set2, MatchOptions());
  ASSERT_EQ(3u, all.size());
  EXPECT_EQ(2u, all[2].index2);
  EXPECT_EQ(6.0, all[2].distance);
  EXPECT_EQ(8.0, all[2].secondDistance);
}

TEST(MatchDescriptors, SingleDescriptorInSetTwoHasNoSecondNeighbour) {
  const DescriptorSet set1 = descriptorSetFromValues(3, {0, 0, 0, 3, 4, 0});
  // The differences are (0, 4, 3) for row 0, squared length 25, and (3, 0, -3) for row 1, squared
  // length 18.
  const DescriptorSet set2 = descriptorSetFromValues(3, {0, 4, 3});
  MatchOptions options;
  options.ratio = 0.5;  // passes without a second neighbour
  const std::vector<DescriptorMatch> matches = match(set1, set2, options);
  ASSERT_EQ(2u, matches.size());
  EXPECT_EQ(5.0, matches[0].distance);
  EXPECT_EQ(no_second_distance, matches[0].secondDistance);
  EXPECT_EQ(std::sqrt(18.0), matches[1].distance);
  EXPECT_EQ(no_second_distance, matches[1].secondDistance);
}

TEST(MatchDescriptors, EmptySetsGiveNoMatches) {
  const DescriptorSet some = descriptorSetFromValues(4, {1, 2, 3, 4});
  // It has the same length 4 as the other set, because differing lengths are refused even when a
  // set is empty.
  const DescriptorSet none = descriptorSetFromValues(4, {});
  for (const bool emptyFirst : {true, false}) {
    std::vector<DescriptorMatch> matches(1);
    std::string message;
    EXPECT_TRUE(matchDescriptors(emptyFirst ? none : some, emptyFirst ? some : none, MatchOptions(), matches,
                                 message));
    EXPECT_TRUE(matches.empty());
  }
}

TEST(MatchDescriptors, LongestByteDescriptorsKeepExactDistances) {
  // All 255 against all 0 at the longest byte length: 16384 * 255^2 = 1065369600, which
  // int32 holds only without the factor 2 of |a|^2 + |b|^2.
  const std::size_t n = byte_kernel_max_length;
  // Set 1 gets two rows of 255; set 2 gets a row of 0 and, after the fill below, a row of 255.
  std::vector<float> values1(2 * n, 255.0f), values2(2 * n, 0.0f);
  std::fill(values2.begin() + n, values2.end(), 255.0f);
  // One value lowered by 1 puts row 0 at distance 1 from the row of 255. Its squared distance to
  // the row of 0 is 1065369600 - 65025 + 64516 = 1065369091, an odd number above 2^24 that float
  // cannot hold, so a rounded sum would show.
  values1[0] = 254.0f;
  const DescriptorSet set1 = descriptorSetFromValues(static_cast<int>(n), values1);
  const DescriptorSet set2 = descriptorSetFromValues(static_cast<int>(n), values2);
  const std::vector<DescriptorMatch> matches = match(set1, set2, MatchOptions());
  ASSERT_EQ(2u, matches.size());
  EXPECT_EQ(1u, matches[0].index2);
  EXPECT_EQ(1.0, matches[0].distance);
  EXPECT_EQ(std::sqrt(1065369600.0 - 255.0 * 255.0 + 254.0 * 254.0), matches[0].secondDistance);
  EXPECT_EQ(0.0, matches[1].distance);
  EXPECT_EQ(std::sqrt(1065369600.0), matches[1].secondDistance);
}

TEST(MatchDescriptors, MixedByteAndFloatSetsUseFloatDistances) {
  RandomSets sets = randomSets(20, 30, 40, true, 31);
  std::vector<float> values = sets.set2.values;
  // One fraction in record 0 is enough: the integer path needs both sets byte-valued, so set 1 is
  // compared as floats too although its bytes are present.
  values[5] = 0.5f;  // set 2 is no longer byte-valued
  const DescriptorSet floatSet2 = descriptorSetFromValues(40, values);
  ASSERT_FALSE(floatSet2.byteValued);
  expectSameMatches(referenceMatches(sets.set1, floatSet2, MatchOptions(), false),
                    match(sets.set1, floatSet2, MatchOptions()));
}

TEST(MatchDescriptors, RejectsInconsistentInput) {
  const DescriptorSet four = descriptorSetFromValues(4, {1, 2, 3, 4});
  const DescriptorSet two = descriptorSetFromValues(2, {1, 2});
  const DescriptorSet infinite = descriptorSetFromValues(2, {1, std::numeric_limits<float>::infinity()});
  // With the largest value 2 of the other set the bound is (1e19 + 2)^2 * 2, about 2e38. That is
  // below FLT_MAX but above half of it, so the margin for rounding is what refuses it.
  const DescriptorSet huge = descriptorSetFromValues(2, {1e19f, 0.5f});
  // Used as both sets below, so that the check for equal lengths passes and the check for length 0
  // is reached.
  DescriptorSet lengthless;
  DescriptorSet broken = descriptorSetFromValues(2, {1, 2});
  // A region without values: two records of length 2 would need four values, but only two are
  // there.
  broken.regions.push_back({});
  MatchOptions negativeRatio;
  negativeRatio.ratio = -0.5;
  MatchOptions nanRatio;
  nanRatio.ratio = std::nan("");
  MatchOptions negativeDistance;
  negativeDistance.maxDistance = -1;
  struct Case {
    const char* name;
    // The sets are held by reference, so they must be declared before the table and outlive it.
    const DescriptorSet& set1;
    const DescriptorSet& set2;
    MatchOptions options;
    const char* message;
  };
  // The checks run in a fixed order and the first failure sets the message, so each case is valid
  // for every check before the one it aims at.
  const Case cases[] = {
      {"lengths_differ", four, two, {}, "cannot match descriptors of length 4 with descriptors of length 2"},
      {"no_values", lengthless, lengthless, {}, "cannot match descriptors without values (length 0)"},
      {"count_disagrees", broken, two, {}, "descriptor set values disagree with its record count"},
      {"negative_ratio", two, two, negativeRatio, "ratio must be a positive number, not -0.500000"},
      {"nan_ratio", two, two, nanRatio, "ratio must be a positive number, not nan"},
      {"negative_distance", two, two, negativeDistance,
       "maximum distance must be a number >= 0, not -1.000000"},
      {"infinite_value", infinite, two, {}, "descriptor values must be finite numbers"},
      {"huge_value",
       two,
       huge,
       {},
       "descriptor values too large: squared distances could exceed the float range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One element to begin with, so that a refusal which left the vector untouched would be
    // noticed.
    std::vector<DescriptorMatch> matches(1);
    std::string message;
    EXPECT_FALSE(matchDescriptors(c.set1, c.set2, c.options, matches, message));
    EXPECT_EQ(c.message, message);
    EXPECT_TRUE(matches.empty());
  }
}

}  // namespace
}  // namespace regdesc
