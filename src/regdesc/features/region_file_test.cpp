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

TEST(ReadRegionFile, MissingFileAndFolderSayWhy) {
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  EXPECT_FALSE(readRegionFile("/no/such/file.regions", regions, messages, error));
  EXPECT_EQ(error, "cannot open region file /no/such/file.regions: No such file or directory");
  EXPECT_FALSE(readRegionFile("/tmp", regions, messages, error));
  EXPECT_EQ(error, "cannot open region file /tmp: Is a directory");
}

// Files written with the dimension and the count on one line were always read number by
// number; they still are.
TEST(ParseRegionText, HeaderOnOneLine) {
  std::vector<RegionEllipse> regions;
  std::ostringstream messages;
  std::string error;
  ASSERT_TRUE(parseRegionText("1.0 2\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n", "one", regions, messages,
                              error))
      << error;
  EXPECT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[1].x, 30.0f);
  EXPECT_TRUE(messages.str().empty());
  // A first line of region values is no header.
  EXPECT_FALSE(parseRegionText("1.0 2 3\n", "three", regions, messages, error));
  EXPECT_FALSE(parseRegionText("10 20 0.01 0 0.01\n", "values", regions, messages, error));
}

// A record that goes wrong is reported with the file and its number, on the warnings
// (the command's standard error), besides the classic two lines where they always were.
TEST(ParseRegionText, RecordsThatGoWrongAreReportedWhereTheyAre) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t regions;
    std::vector<std::string> warnings;
    const char* classic;  // the lines on messages
  };
  const Case cases[] = {
      {"garbage", "1.0\n3\n1 2 1 0 1\nabc def 1 0 1\n5 6 1 0 1\n", 1,
       {"r: record 2: 'abc' is not a number; reading stops there",
        "r: read 1 regions where the header says 3"},
       "warning:\nin header: 3, in file: 1\n"},
      {"nan", "1.0\n3\n1 2 1 0 1\n3 nan 1 0 1\n5 6 1 0 1\n", 3,
       {"r: record 2: 'nan' is not a finite number; the region is kept, its descriptor is zeros"}, ""},
      {"inf", "1.0\n2\n1 2 -inf 0 1\n5 6 1 0 1\n", 2,
       {"r: record 1: '-inf' is not a finite number; the region is kept, its descriptor is zeros"}, ""},
      {"overflow", "1.0\n2\n1 2 1 0 1e999\n5 6 1 0 1\n", 2,
       {"r: record 1: '1e999' is not a finite number; the region is kept, its descriptor is zeros"}, ""},
      {"more_columns", "0\n3\n1 2 1 0 1 7 8 9\n3 4 1 0 1 7 8 9\n5 6 1 0 1 7 8 9\n", 3,
       {"r: record 1: its line holds 8 values where the header's dimension gives 5; the rest of the "
        "line is skipped",
        "r: record 2: its line holds 8 values where the header's dimension gives 5; the rest of the "
        "line is skipped",
        "r: record 3: its line holds 8 values where the header's dimension gives 5; the rest of the "
        "line is skipped"},
       ""},
      {"ends_inside_a_record", "1.0\n2\n1 2 1 0 1\n3 4 1\n", 1,
       {"r: record 2: the file ends inside the record", "r: read 1 regions where the header says 2"},
       "warning:\nin header: 2, in file: 1\n"},
      // Whole records side by side on one line are read as they are.
      {"records_on_one_line", "1.0\n2\n1 2 1 0 1 3 4 1 0 1\n", 2, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RegionEllipse> regions;
    std::vector<std::string> warnings;
    std::ostringstream messages;
    std::string error;
    ASSERT_TRUE(parseRegionText(c.text, "r", regions, messages, warnings, error)) << error;
    EXPECT_EQ(regions.size(), c.regions);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(messages.str(), c.classic);
  }
}

// The records after a line with extra columns are read in step: their centres are the
// first values of their lines.
TEST(ParseRegionText, ExtraColumnsKeepTheRecordsInStep) {
  std::vector<RegionEllipse> regions;
  std::vector<std::string> warnings;
  std::ostringstream messages;
  std::string error;
  ASSERT_TRUE(parseRegionText("1.0\n2\n1 2 1 0 1 99\n3 4 1 0 1\n", "r", regions, messages, warnings,
                              error));
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(regions[1].x, 3.0f);
  EXPECT_EQ(regions[1].y, 4.0f);
  EXPECT_EQ(warnings.size(), 1u);
  // A non-finite field keeps the region in its place, with the value read.
  ASSERT_TRUE(parseRegionText("1.0\n2\n1 nan 1 0 1\n3 4 1 0 1\n", "r", regions, messages, warnings,
                              error));
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_TRUE(std::isnan(regions[0].y));
  EXPECT_EQ(regions[1].x, 3.0f);
}

}  // namespace
}  // namespace regdesc
