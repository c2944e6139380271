/*
 * Runs the describing loop on regions and pixels of one example photograph and checks properties
 * of the rows instead of stored values. The exampleRegions helper supplies the input and describe
 * turns it into rows, from which two runs can be compared exactly. The runs differ in thread
 * count, angle mode, rooting or added bad ellipses, so a mismatch points at that one setting.
 * Error paths are checked by their exact message text.
 */
#include <regdesc/describing/describe_regions.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/descriptors/root_sift.h>
#include <regdesc/features/region_file.h>

namespace regdesc {
namespace {

// Gives at most the first count regions of the example file. A failed read is reported by EXPECT,
// since gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<RegionEllipse> exampleRegions(std::size_t count) {
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  EXPECT_TRUE(readRegionFile(REGDESC_SOURCE_DIR "/examples/astronaut.regions", regions, messages, error))
      << error;
  if (regions.size() > count) regions.resize(count);
  return regions;
}

// An unknown name makes findDescriptor return null, which the options take as the classic road, so
// names here must match the registry's spelling.
DescribedRegions describe(const std::string& name, const std::vector<RegionEllipse>& regions,
                          int angleMode, int threads) {
  // Loaded anew on each call, because describeRegions converts the image in place and a second run
  // would start from altered samples.
  ImageContent image(REGDESC_SOURCE_DIR "/examples/astronaut.png");
  DescribeOptions options;
  options.descriptor = findDescriptor(name);
  options.angleMode = angleMode;
  options.threads = threads;
  DescribedRegions described;
  std::ostringstream messages;
  std::string error;
  EXPECT_TRUE(describeRegions(image, regions, options, described, {}, messages, error)) << error;
  return described;
}

// Bytes and values are both compared, so the check serves quantised and float descriptors alike.
// Equality is exact, without tolerance; of the warnings only the number is compared.
void expectSameRows(const DescribedRegions& a, const DescribedRegions& b) {
  EXPECT_EQ(a.region, b.region);
  EXPECT_EQ(a.angle, b.angle);
  EXPECT_EQ(a.bytes, b.bytes);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.warnings.size(), b.warnings.size());
}

// The rows are the same for every thread count, on every road.
TEST(DescribeRegions, EveryThreadCountGivesTheSameRows) {
  const std::vector<RegionEllipse> regions = exampleRegions(300);
  for (const char* name : {"classic", "sift", "esift", "color-sift", "color-hist", "clbp"}) {
    SCOPED_TRACE(name);
    const DescribedRegions one = describe(name, regions, 2, 1);
    // The bound is half the list, not all of it, because clbp keeps one region per integer centre.
    // It also stops two empty results from passing as equal.
    ASSERT_GE(one.rows(), regions.size() / 2);
    for (int threads : {2, 3}) expectSameRows(one, describe(name, regions, 2, threads));
  }
}

// Angle mode 1 gives one row per region: the first row mode 2 gives that region.
TEST(DescribeRegions, AngleModeOneIsTheFirstOrientationOfModeTwo) {
  const std::vector<RegionEllipse> regions = exampleRegions(120);
  for (const char* name : {"classic", "sift", "cc", "color-sift"}) {
    SCOPED_TRACE(name);
    const DescribedRegions first = describe(name, regions, 1, 2);
    const DescribedRegions every = describe(name, regions, 2, 2);
    ASSERT_EQ(first.rows(), regions.size());
    // k walks the mode 1 rows while row walks the mode 2 rows.
    std::size_t k = 0;
    for (std::size_t row = 0; row < every.rows(); ++row) {
      // Rows of one region are adjacent, so a row whose region equals the previous one is a
      // further orientation. With regions 0, 0, 1 in mode 2, rows 0 and 2 are compared with rows 0
      // and 1 of mode 1.
      if (row > 0 && every.region[row] == every.region[row - 1]) continue;
      ASSERT_EQ(first.region[k], every.region[row]);
      EXPECT_EQ(first.angle[k], every.angle[row]);
      for (int i = 0; i < first.length; ++i) ASSERT_EQ(first.value(k, i), every.value(row, i)) << i;
      ++k;
    }
    EXPECT_GT(every.rows(), first.rows());  // some regions have several orientations
  }
}

// Regions that cannot be described keep a row of zeros, in place, and a warning with
// their reason, on every road; the others are described as usual.
TEST(DescribeRegions, UndescribableRegionsGiveZeroRowsAndWarnings) {
  std::vector<RegionEllipse> regions = exampleRegions(4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Bad { RegionEllipse region; const char* reason; };
  const Bad bad[] = {
      {ellipseRegion(100, 100, 0, 0, 0), "degenerate ellipse"},
      {ellipseRegion(100, 100, -0.01, 0, -0.01), "ellipse not positive definite"},
      {ellipseRegion(100, 100, 0.01, 0.2, 0.01), "ellipse not positive definite"},
      {ellipseRegion(100, 100, nan, 0, 0.01), "non-finite position or ellipse"},
  };
  // Each insertion at position 2 pushes the earlier ones back, so the bad regions end up reversed:
  // bad[3] at index 2, down to bad[0] at index 5. Good regions stay on both sides of them.
  for (const Bad& b : bad) regions.insert(regions.begin() + 2, b.region);
  // The clbp road is not listed: it keeps one region per integer centre, and all four bad regions
  // share (100, 100).
  for (const char* name : {"classic", "sift", "esift", "color-sift", "color-hist"}) {
    SCOPED_TRACE(name);
    // Angle mode 1 gives one row per region, which lets a row index double as a region index
    // below.
    const DescribedRegions described = describe(name, regions, 1, 1);
    ASSERT_EQ(described.rows(), regions.size());
    ASSERT_EQ(described.warnings.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t index = 2 + k;
      EXPECT_EQ(described.warnings[k].region, index);
      // Undoes the reversal: k = 0 is region 2, which holds bad[3], the non-finite one.
      EXPECT_EQ(described.warnings[k].reason, bad[3 - k].reason);
      EXPECT_EQ(described.region[index], index);
      for (int i = 0; i < described.length; ++i) ASSERT_EQ(described.value(index, i), 0.0f);
    }
    // Region 0 is a good one, so its row must not be zero. Absolute values are summed because
    // float descriptors may have negative values that would cancel.
    float sum = 0;
    for (int i = 0; i < described.length; ++i) sum += std::fabs(described.value(0, i));
    EXPECT_GT(sum, 0.0f);
  }
}

TEST(EllipseProblem, NamesWhatIsWrong) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { const char* name; RegionEllipse region; const char* problem; };
  // With ac - b^2 as the test value, "tilted" gives 0.0002 - 0.000025 > 0 and passes, "line" gives
  // 0.0001 - 0.0001 = 0, and "saddle" gives 0.0001 - 0.01 < 0. "negative" has a positive value and
  // fails only through a < 0. "infinite" passes both sign tests, so it needs the finiteness check.
  const Case cases[] = {
      {"circle", ellipseRegion(5, 5, 0.01, 0, 0.01), nullptr},
      {"tilted", ellipseRegion(5, 5, 0.02, 0.005, 0.01), nullptr},
      {"zero", ellipseRegion(5, 5, 0, 0, 0), "degenerate ellipse"},
      {"line", ellipseRegion(5, 5, 0.01, 0.01, 0.01), "degenerate ellipse"},
      {"negative", ellipseRegion(5, 5, -0.01, 0, -0.01), "ellipse not positive definite"},
      {"saddle", ellipseRegion(5, 5, 0.01, 0.1, 0.01), "ellipse not positive definite"},
      {"infinite", ellipseRegion(5, 5, inf, 0, 0.01), "non-finite position or ellipse"},
      {"centre", ellipseRegion(std::numeric_limits<float>::quiet_NaN(), 5, 0.01, 0, 0.01),
       "non-finite position or ellipse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* problem = ellipseProblem(c.region);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, nullptr);
    } else {
      ASSERT_NE(problem, nullptr);
      EXPECT_STREQ(problem, c.problem);
    }
  }
}

TEST(DescribeRegions, AnEmptyImageIsAnError) {
  ImageContent empty;
  DescribedRegions described;
  std::ostringstream messages;
  std::string error;
  // The regions are valid and the default options select the classic road, so the image is the
  // only reason to fail.
  EXPECT_FALSE(describeRegions(empty, exampleRegions(3), DescribeOptions(), described, {}, messages, error));
  EXPECT_EQ(error, "empty image");
}

}  // namespace
}  // namespace regdesc

namespace regdesc {
namespace {

// RootSIFT rows are the SIFT rows of the same regions, each rooted: the rootsift entry
// of the pipeline's sift, and root on the classic road; other descriptors refuse it.
TEST(DescribeRegions, RootSiftRootsTheSiftRows) {
  const std::vector<RegionEllipse> regions = exampleRegions(80);
  struct Case { const char* name; const char* plain; const char* rooted; bool rootOption; };
  const Case cases[] = {{"rootsift", "sift", "rootsift", false},
                        {"sift_with_root", "sift", "sift", true},
                        {"classic_with_root", "classic", "classic", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DescribedRegions plain = describe(c.plain, regions, 2, 1);
    ImageContent image(REGDESC_SOURCE_DIR "/examples/astronaut.png");
    // Angle mode and thread count keep their defaults, 2 and 1, which are the values given to
    // describe above; otherwise the rows would not pair up.
    DescribeOptions options;
    options.descriptor = findDescriptor(c.rooted);
    options.root = c.rootOption;
    DescribedRegions rooted;
    std::ostringstream messages;
    std::string error;
    ASSERT_TRUE(describeRegions(image, regions, options, rooted, {}, messages, error)) << error;
    ASSERT_EQ(rooted.rows(), plain.rows());
    ASSERT_TRUE(rooted.quantised);
    EXPECT_EQ(rooted.region, plain.region);
    EXPECT_EQ(rooted.angle, plain.angle);
    std::vector<unsigned char> expected = plain.bytes;
    // Roots each 128-byte row separately, since the normalisation is per descriptor; row 2 starts
    // at byte 256.
    for (std::size_t k = 0; k < plain.rows(); ++k) rootSift(expected.data() + k * 128, 128);
    EXPECT_EQ(rooted.bytes, expected);
    // Guards against a rooting step that changes nothing, which the comparison above would accept.
    EXPECT_NE(rooted.bytes, plain.bytes);
  }
  for (const char* name : {"esift", "color-sift", "clbp"}) {
    SCOPED_TRACE(name);
    ImageContent image(REGDESC_SOURCE_DIR "/examples/astronaut.png");
    DescribeOptions options;
    options.descriptor = findDescriptor(name);
    options.root = true;
    DescribedRegions described;
    std::ostringstream messages;
    std::string error;
    EXPECT_FALSE(describeRegions(image, regions, options, described, {}, messages, error));
    EXPECT_EQ(error, "RootSIFT needs the classic road or the sift descriptor, not " + std::string(name));
    // A refusal must leave no rows behind.
    EXPECT_EQ(described.rows(), 0u);
  }
}

}  // namespace
}  // namespace regdesc
