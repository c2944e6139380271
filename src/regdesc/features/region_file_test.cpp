#include <regdesc/features/region_file.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/feature_text_file.h>

namespace regdesc {
namespace {

// The regions read are the records loadFeatures makes of the same text: centre, scale
// and shape.
TEST(ParseRegionText, AgreesWithLoadFeatures) {
  const char* text = "1.0\n3\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n5.5 6.25 0.02 0.005 0.01\n";
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  ASSERT_TRUE(parseRegionText(text, "r.txt", regions, messages, error)) << error;
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0].s, 10.0f);
  EXPECT_EQ(regions[1].m11, static_cast<float>(5 / std::sqrt(50.0)));
  EXPECT_EQ(regions[2].b, 0.005);
  EXPECT_TRUE(messages.str().empty());
}

// Descriptor values after the ellipse are skipped, and a count that disagrees with the
// records gives the two warning lines of loadFeatures.
TEST(ParseRegionText, DescriptorFilesAndShortFiles) {
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  ASSERT_TRUE(parseRegionText("3\n2\n1 2 1 0 1 7 8 9\n3 4 1 0 1 7 8 9\n", "d", regions, messages, error));
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[1].x, 3.0f);
  ASSERT_TRUE(parseRegionText("1.0\n3\n1 2 1 0 1\n3 4 1 0 1\n", "short", regions, messages, error));
  EXPECT_EQ(regions.size(), 2u);
  EXPECT_EQ(messages.str(), "warning:\nin header: 3, in file: 2\n");
}

TEST(ParseRegionText, TextsThatAreNotRegionFiles) {
  struct Case { const char* name; std::string text; };
  const Case cases[] = {
      {"empty", ""},
      {"blank", "  \n\n"},
      {"png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
      {"no_header", "10 20 0.01 0 0.01\n"},
      {"fractional_count", "1.0\n2.5\n"},
      {"negative_count", "1.0\n-1\n"},
      {"words", "hello\nworld\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RegionEllipse> regions(1);
    std::ostringstream messages;
    std::string error;
    EXPECT_FALSE(parseRegionText(c.text, "bad.txt", regions, messages, error));
    EXPECT_EQ(error, "not a region file (no header of dimension and count): bad.txt");
    EXPECT_EQ(regions.size(), 1u);  // unchanged
  }
}

TEST(ReadRegionFile, MissingFileAndFolder) {
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  EXPECT_FALSE(readRegionFile("/no/such/file.regions", regions, messages, error));
  EXPECT_EQ(error, "cannot open region file /no/such/file.regions");
  EXPECT_FALSE(readRegionFile("/tmp", regions, messages, error));
  EXPECT_EQ(error, "cannot open region file /tmp");
}

}  // namespace
}  // namespace regdesc
