/*
 * Feeds short texts to parseRegionText and compares the parsed numbers or the exact message, then
 * checks the ellipse helpers on matrices with known answers. Refused input must also leave the
 * caller's set as it was.
 */
#include <regdesc/evaluation/region_set.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

TEST(ParseRegionText, ReadsEllipsesAndDescriptors) {
  RegionSet set;
  std::string error;
  ASSERT_TRUE(
      parseRegionText("3\n2\n10 20 0.01 0 0.04 1 2 3\n30 40 0.5 0.1 0.2 4 5 6", "f", set, error))
      << error;
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.dimension, 3);
  EXPECT_EQ(set.regions[1].x, 30);
  EXPECT_EQ(set.regions[1].b, 0.1);
  // Row 1 starts at value 1 * 3, so this is the sixth and last value.
  EXPECT_EQ(set.descriptor(1)[2], 6.0f);
  // A region file: a header length of 1.0 means no descriptor values.
  ASSERT_TRUE(parseRegionText("1.0\n1\n5 6 0.25 0 0.25\n", "f", set, error));
  EXPECT_EQ(set.dimension, 0);
  EXPECT_TRUE(set.descriptors.empty());
  EXPECT_DOUBLE_EQ(ellipseRadius(set.regions[0]), 2);
  double w = 0, h = 0;
  // Semi-axes 10 along x and 5 along y, different so that swapped extents would show.
  ellipseHalfExtents({0, 0, 1.0 / 100, 0, 1.0 / 25}, w, h);
  EXPECT_DOUBLE_EQ(w, 10);
  EXPECT_DOUBLE_EQ(h, 5);
}

TEST(ParseRegionText, RefusesIncompleteOrNonFiniteFiles) {
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // In huge_header the length 1000000000 passes the limit of 2^30, so the parser gets as far as
  // reserving storage before it finds no region.
  const Case cases[] = {
      {"empty", "", "cannot read the header of region file f"},
      {"negative_count", "1 -2", "negative region count in f"},
      {"missing_region", "1.0 3\n1 2 1 0 1\n3 4 1 0 1\n", "region file f holds 2 of its 3 regions"},
      {"missing_values", "2 1\n1 2 1 0 1 7\n", "region 0 of f lacks descriptor values (length 2)"},
      {"nan", "1.0 1\n1 2 nan 0 1\n", "region file f holds 0 of its 1 regions"},
      // Header figures alone must not decide how much memory is taken.
      {"huge_header", "1000000000 1000000\n", "region file f holds 0 of its 1000000 regions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionSet set;
    // A marker that a refused parse must not overwrite.
    set.dimension = 7;
    std::string error;
    EXPECT_FALSE(parseRegionText(c.text, "f", set, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(set.dimension, 7);  // unchanged
  }
  RegionSet set;
  std::string error;
  EXPECT_FALSE(readRegionFile("/nonexistent/folder/r", set, error));
  EXPECT_EQ(error, "cannot read region file /nonexistent/folder/r");
}

TEST(IsProperEllipse, AcceptsOnlyPositiveDefiniteFiniteMatrices) {
  EXPECT_TRUE(isProperEllipse({0, 0, 1, 0.5, 1}));
  EXPECT_FALSE(isProperEllipse({0, 0, 1, 1, 1}));
  // The determinant is 1 here, so the signs of a and c alone decide.
  EXPECT_FALSE(isProperEllipse({0, 0, -1, 0, -1}));
  EXPECT_FALSE(isProperEllipse({0, 0, 0, 0, 1}));
  // The matrix is fine; the centre is what is not finite.
  EXPECT_FALSE(isProperEllipse({INFINITY, 0, 1, 0, 1}));
}

}  // namespace
}  // namespace regdesc
