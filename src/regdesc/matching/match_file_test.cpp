/*
 * Checks the matches text in both directions: the exact characters written, a round trip through
 * the parser, and the message for each kind of refused input. The round trip compares text with
 * text, because six significant digits do not bring back every distance.
 */
#include <regdesc/matching/match_file.h>

#include <gtest/gtest.h>

namespace regdesc {
namespace {

TEST(FormatMatches, CountThenOneLinePerMatchInGeneralFormat) {
  std::vector<DescriptorMatch> matches(3);
  matches[0] = {0, 12, 5.0, 7.25};
  matches[1] = {3, 4000000, 276.04173, 1234567.0};
  matches[2] = {9, 0, 0.0, no_second_distance};
  // Distances keep six significant digits: 276.04173 becomes 276.042, and 1234567, with seven
  // digits, turns to exponent form. Indices are written as integers, so 4000000 stays whole.
  EXPECT_EQ("3\n0 12 5 7.25\n3 4000000 276.042 1.23457e+06\n9 0 0 -1\n", formatMatches(matches));
}

TEST(FormatMatches, NoMatchesGiveACountOfZero) { EXPECT_EQ("0\n", formatMatches({})); }

// What formatMatches writes reads back to the same text; what it could not have written
// is one line naming the file.
TEST(ParseMatches, ReadsWhatFormatMatchesWritesAndRefusesTheRest) {
  std::vector<DescriptorMatch> matches(2);
  matches[0] = {0, 12, 5.0, 7.25};
  matches[1] = {3, 4000000, 276.04173, no_second_distance};
  const std::string text = formatMatches(matches);
  std::vector<DescriptorMatch> read;
  std::string message;
  ASSERT_TRUE(parseMatches(text, "m", read, message)) << message;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].index2, 4000000u);
  EXPECT_EQ(read[1].distance, 276.042);
  EXPECT_EQ(read[1].secondDistance, no_second_distance);
  EXPECT_EQ(formatMatches(read), text);

  struct Case {
    const char* name;
    const char* text;
    const char* message;
  };
  // In "short" and "word" the same read fails, so they share a message. In "fractional_index" the
  // first match is good, yet nothing of it may reach the caller.
  const Case cases[] = {
      {"empty", "", "not a matches file (no count): m"},
      {"negative_count", "-1\n", "not a matches file (no count): m"},
      {"short", "2\n0 1 2 3\n", "matches file ends before its 2 matches: m"},
      {"word", "1\n0 x 2 3\n", "matches file ends before its 1 matches: m"},
      {"negative_index", "1\n-1 1 2 3\n", "matches file has a bad index in match 1: m"},
      {"fractional_index", "2\n0 1 2 3\n1.5 1 2 3\n", "matches file has a bad index in match 2: m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // On the first case read still holds the two matches from the round trip, so the check for
    // empty shows that a failure clears old contents.
    EXPECT_FALSE(parseMatches(c.text, "m", read, message));
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(read.empty());
  }
  EXPECT_FALSE(readMatchFile("/nonexistent/m", read, message));
  EXPECT_EQ(message, "cannot open matches file /nonexistent/m");
}

}  // namespace
}  // namespace regdesc
