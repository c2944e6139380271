#include <regdesc/matching/match_file.h>

#include <gtest/gtest.h>

namespace regdesc {
namespace {

TEST(FormatMatches, CountThenOneLinePerMatchInGeneralFormat) {
  std::vector<DescriptorMatch> matches(3);
  matches[0] = {0, 12, 5.0, 7.25};
  matches[1] = {3, 4000000, 276.04173, 1234567.0};
  matches[2] = {9, 0, 0.0, no_second_distance};
  EXPECT_EQ("3\n0 12 5 7.25\n3 4000000 276.042 1.23457e+06\n9 0 0 -1\n", formatMatches(matches));
}

TEST(FormatMatches, NoMatchesGiveACountOfZero) { EXPECT_EQ("0\n", formatMatches({})); }

}  // namespace
}  // namespace regdesc
