/*
 * Runs matchDescriptorFiles on temporary files, from reading to the finished matches. One test
 * compares indices and distances with hand-computed ones for one and two threads; the other makes
 * the reading or the matching step fail and compares the message. The TempFile objects are locals
 * that outlive the calls using their paths.
 */
#include <regdesc/matching/descriptor_file_matching.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// Two records of length 2 in each file; the second record of file 1 lies nearest the
// first of file 2, the first nearest the second.
const char* const file1 = "2\n2\n0 0 1 0 1 10 0\n5 5 1 0 1 0 0\n";
const char* const file2 = "2\n2\n1 1 1 0 1 1 0\n2 2 1 0 1 7 0\n";

TEST(MatchDescriptorFiles, ReadsBothFilesAndMatchesThemForEveryThreadCount) {
  test::TempFile first(file1), second(file2);
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    MatchOptions options;
    options.threads = threads;
    std::vector<DescriptorMatch> matches;
    std::string message;
    ASSERT_TRUE(matchDescriptorFiles(first.path(), second.path(), options, matches, message)) << message;
    ASSERT_EQ(2u, matches.size());
    // Record 0 of file 1 has the values (10, 0); (1, 0) and (7, 0) lie 9 and 3 away, so index 1
    // wins and 9 is the second distance.
    EXPECT_EQ(1u, matches[0].index2);
    EXPECT_EQ(3.0, matches[0].distance);
    EXPECT_EQ(9.0, matches[0].secondDistance);
    EXPECT_EQ(0u, matches[1].index2);
    EXPECT_EQ(1.0, matches[1].distance);
    EXPECT_EQ(7.0, matches[1].secondDistance);
  }
}

TEST(MatchDescriptorFiles, ReportsTheFailingStep) {
  test::TempFile good(file1), shorter("2\n3\n0 0 1 0 1 10 0\n"), otherLength("3\n1\n0 0 1 0 1 1 2 3\n");
  const std::string missing = test::unopenablePath();
  struct Case {
    const char* name;
    const char* path1;
    const char* path2;
    std::string message;
  };
  // In both_bad the two files fail for different reasons, so the expected text shows whose message
  // is returned.
  const Case cases[] = {
      {"first_missing", missing.c_str(), good.path(), "cannot open descriptor file " + missing},
      {"second_short", good.path(), shorter.path(),
       std::string(shorter.path()) + ": the file ends after 1 of 3 records"},
      {"both_bad", shorter.path(), missing.c_str(),
       std::string(shorter.path()) + ": the file ends after 1 of 3 records"},
      {"lengths_differ", good.path(), otherLength.path(),
       "cannot match descriptors of length 2 with descriptors of length 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with one element, so that the emptiness check below proves the call cleared it.
    std::vector<DescriptorMatch> matches(1);
    std::string message;
    EXPECT_FALSE(matchDescriptorFiles(c.path1, c.path2, MatchOptions(), matches, message));
    EXPECT_EQ(c.message, message);
    EXPECT_TRUE(matches.empty());
  }
}

}  // namespace
}  // namespace regdesc
