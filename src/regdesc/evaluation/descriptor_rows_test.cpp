/*
 * Checks how descriptor rows are tied to regions, and what the evaluation makes of regions that
 * own several rows. Inputs are written as file text and parsed, so the field comparison works on
 * values as they are read from files. The first tests look at the firstRow boundaries and the
 * error messages of attachDescriptorRows; the later ones pass sets with such boundaries, attached
 * or filled in by hand, to evaluateRegions.
 */
#include <regdesc/evaluation/descriptor_rows.h>

#include <gtest/gtest.h>

#include <regdesc/evaluation/region_evaluation.h>

namespace regdesc {
namespace {

// Reads both kinds of text used here, regions alone and regions with descriptors. It uses EXPECT
// because the ASSERT macros need a function returning void, so after a parse error the set is
// still returned and the test goes on.
RegionSet parsed(const std::string& text) {
  RegionSet set;
  std::string error;
  EXPECT_TRUE(parseRegionText(text, "test", set, error)) << error;
  return set;
}

// Three regions: circles of radius 2 and 5 and a tilted ellipse.
const char* const region_text = "1.0\n3\n10 20 0.25 0 0.25\n30 40 0.04 0 0.04\n50 60 0.5 0.1 0.2\n";

// In circles_every_angle the last row has 0.3 = sqrt(0.5 * 0.2 - 0.1 * 0.1), the circle with the
// area of the tilted ellipse. The ellipse convention ties the first four rows but fails on that
// one, so the circle convention is tried from the start and ties all five.
TEST(AttachDescriptorRows, TiesEachConventionsRowsToTheirRegions) {
  struct Case {
    const char* name;
    const char* rows;
    std::vector<std::size_t> firstRow;
  };
  // The circle rows are the classic road's "x y 1/s^2 0 1/s^2" (s = radius) in angle
  // mode 2: several rows for one region; the shape rows are the region pipeline's.
  const Case cases[] = {
      {"own_ellipse", "2\n3\n10 20 0.25 0 0.25 1 1\n30 40 0.04 0 0.04 2 2\n50 60 0.5 0.1 0.2 3 3\n",
       {0, 1, 2, 3}},
      {"circles_every_angle",
       "2\n5\n10 20 0.25 0 0.25 1 1\n10 20 0.25 0 0.25 9 9\n10 20 0.25 0 0.25 8 8\n"
       "30 40 0.04 0 0.04 2 2\n50 60 0.3 0 0.3 3 3\n",
       {0, 3, 4, 5}},
      {"several_rows_own_ellipse", "2\n4\n10 20 0.25 0 0.25 1 1\n30 40 0.04 0 0.04 2 2\n30 40 0.04 0 0.04 2 5\n"
                 "50 60 0.5 0.1 0.2 3 3\n",
       {0, 1, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionSet regions = parsed(region_text);
    std::string error;
    ASSERT_TRUE(attachDescriptorRows(regions, parsed(c.rows), "r", "d", error)) << error;
    // Region k owns the rows from firstRow[k] up to but excluding firstRow[k + 1], hence one entry
    // more than there are regions.
    EXPECT_EQ(regions.firstRow, c.firstRow);
    EXPECT_EQ(regions.dimension, 2);
    // Geometry stays the region file's.
    EXPECT_EQ(regions.regions[2].b, 0.1);
  }
}

TEST(AttachDescriptorRows, IdenticalRegionsShareTheirRowsEqually) {
  RegionSet regions = parsed("1.0\n3\n10 20 0.25 0 0.25\n10 20 0.25 0 0.25\n30 40 0.04 0 0.04\n");
  std::string error;
  ASSERT_TRUE(attachDescriptorRows(
      regions,
      parsed("2\n5\n10 20 0.25 0 0.25 1 1\n10 20 0.25 0 0.25 2 2\n10 20 0.25 0 0.25 1 1\n"
             "10 20 0.25 0 0.25 2 2\n30 40 0.04 0 0.04 3 3\n"),
      "r", "d", error))
      << error;
  // The first two regions form one run facing four equal rows, so each takes 4 / 2 = 2. The split
  // goes by count alone; descriptor values play no part.
  EXPECT_EQ(regions.firstRow, (std::vector<std::size_t>{0, 2, 4, 5}));
}

// The row named is the furthest one reached by any convention, counted from 1. With too_few, the
// third region finds no row left, so the failing index equals the row count and selects the other
// message. With one_too_many, all three regions are served and the fourth row remains.
TEST(AttachDescriptorRows, RefusesRowsOfOtherRegions) {
  struct Case {
    const char* name;
    const char* rows;
    const char* message;
  };
  const Case cases[] = {
      {"other_file", "2\n3\n11 20 0.25 0 0.25 1 1\n30 40 0.04 0 0.04 2 2\n50 60 0.5 0.1 0.2 3 3\n",
       "descriptors d do not follow the regions of r: row 1 (x, y = 11 20) is not a region there in "
       "order"},
      {"swapped_order", "2\n3\n30 40 0.04 0 0.04 2 2\n10 20 0.25 0 0.25 1 1\n50 60 0.5 0.1 0.2 3 3\n",
       "descriptors d do not follow the regions of r: row 1 (x, y = 30 40) is not a region there in "
       "order"},
      {"too_few", "2\n2\n10 20 0.25 0 0.25 1 1\n30 40 0.04 0 0.04 2 2\n",
       "descriptors d end before the regions of r do: they were computed from other regions"},
      {"one_too_many",
       "2\n4\n10 20 0.25 0 0.25 1 1\n30 40 0.04 0 0.04 2 2\n50 60 0.5 0.1 0.2 3 3\n70 80 1 0 1 4 4\n",
       "descriptors d do not follow the regions of r: row 4 (x, y = 70 80) is not a region there in "
       "order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionSet regions = parsed(region_text);
    std::string error;
    EXPECT_FALSE(attachDescriptorRows(regions, parsed(c.rows), "r", "d", error));
    EXPECT_EQ(error, c.message);
    // The set is written only after a convention has tied every row, so a refusal leaves it as
    // parsed.
    EXPECT_TRUE(regions.firstRow.empty());
    EXPECT_EQ(regions.dimension, 0);
  }
}

// A region described at two orientations counts once for repeatability and matches by
// its closer row; its other row does not become its own second nearest neighbour.
TEST(EvaluateRegions, RegionsWithSeveralRowsCountAndMatchOncePerRegion) {
  // Two circles of radius 10 (0.01 = 1 / 10^2), the same in both images, so each region overlaps
  // its counterpart fully.
  const char* const regions = "1.0\n2\n100 100 0.01 0 0.01\n200 150 0.01 0 0.01\n";
  RegionSet one = parsed(regions), two = parsed(regions);
  std::string error;
  ASSERT_TRUE(attachDescriptorRows(
      one, parsed("2\n3\n100 100 0.01 0 0.01 0 0\n100 100 0.01 0 0.01 10 0\n200 150 0.01 0 0.01 0 10\n"),
      "r1", "d1", error));
  ASSERT_TRUE(attachDescriptorRows(
      two, parsed("2\n4\n100 100 0.01 0 0.01 9 0\n100 100 0.01 0 0.01 10 1\n"
                  "200 150 0.01 0 0.01 0 10\n200 150 0.01 0 0.01 0 40\n"),
      "r2", "d2", error));
  RegionEvaluation result;
  ASSERT_TRUE(evaluateRegions(one, {400, 300}, two, {400, 300}, Homography{}, {}, result, error))
      << error;
  EXPECT_EQ(result.common1, 2u);
  EXPECT_EQ(result.repeatability, 1.0);
  ASSERT_EQ(result.nearestNeighbours.size(), 2u);
  // Region 0 of image 1: its row (10, 0) is 1 from region 0's row (10, 1).
  EXPECT_EQ(result.nearestNeighbours[0].index2, 0u);
  EXPECT_EQ(result.nearestNeighbours[0].distance, 1.0);
  // The second nearest is region 1 (closest rows (0, 0) and (0, 10)), not another row of 0.
  EXPECT_EQ(result.nearestNeighbours[0].distanceRatio, 0.1);
  EXPECT_EQ(result.nearestNeighbours[1].index2, 1u);
  // The shared row (0, 10) gives distance 0; the extra row (0, 40), 30 away, does not matter
  // because the closest pair counts.
  EXPECT_EQ(result.nearestNeighbours[1].distance, 0.0);
  EXPECT_EQ(result.correctMatches, 2u);
  // Two different regions of image 2 are matched correctly, out of two common ones: 2 / 2.
  EXPECT_EQ(result.matchingScore, 1.0);
}

TEST(EvaluateRegions, RefusesRowsThatLeaveARegionWithout) {
  RegionSet one = parsed("1.0\n2\n100 100 0.01 0 0.01\n200 150 0.01 0 0.01\n");
  one.dimension = 1;
  one.descriptors = {1, 2};
  // Region 0 gets both rows and region 1 the empty range from 2 to 2. It is set by hand because
  // attachDescriptorRows demands at least one row per region.
  one.firstRow = {0, 2, 2};
  RegionEvaluation result;
  std::string error;
  EXPECT_FALSE(evaluateRegions(one, {400, 300}, one, {400, 300}, Homography{}, {}, result, error));
  EXPECT_EQ(error, "the descriptor rows of regions1 do not give each region its rows");
}

}  // namespace
}  // namespace regdesc
