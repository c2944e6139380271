/*
 * Checks parseCommandLine from words to filled CommandLine or error text, through a helper that
 * builds an argv. The cases separate two forms: the classic four words, where surplus words are
 * ignored and a shortage fails with an empty error, and the form with leading options, where both
 * give a stated reason. Descriptor cases take their names from descriptorNames(), so they follow
 * whatever list the program offers. Each parse starts from a fresh CommandLine, so no result leaks
 * from one case into another.
 */
#include "tool/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace regdesc {
namespace {

// Parses words given after the program name.
bool parse(std::vector<std::string> words, CommandLine& line, std::string& error) {
  // The program name must go in before the pointers are taken, since an insertion can move the
  // strings and leave argv dangling.
  words.insert(words.begin(), "regdesc");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

// "abc" is accepted as mode 0 and "-1" is kept as a mode, not taken for an option; only a leading
// double dash marks one.
TEST(ParseCommandLine, ClassicFormKeepsItsFourWords) {
  struct Case { const char* name; std::vector<std::string> words; int angleMode; };
  const Case cases[] = {
      {"plain", {"2", "img.png", "reg.txt", "out.sift"}, 2},
      {"negative_mode", {"-1", "img.png", "reg.txt", "out.sift"}, -1},
      {"text_mode_is_zero", {"abc", "img.png", "reg.txt", "out.sift"}, 0},
      {"extra_words_ignored", {"1", "img.png", "reg.txt", "out.sift", "more"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    ASSERT_TRUE(parse(c.words, line, error)) << error;
    EXPECT_EQ(line.command, Command::describe);
    EXPECT_EQ(line.angleMode, c.angleMode);
    EXPECT_EQ(line.image, "img.png");
    EXPECT_EQ(line.regions, "reg.txt");
    EXPECT_EQ(line.output, "out.sift");
    EXPECT_TRUE(line.descriptor.empty());
  }
}

// An empty error beside a false result is how a caller can tell a plain shortage of words from a
// bad option.
TEST(ParseCommandLine, TooFewWordsAskForTheUsageWithoutAReason) {
  for (int count = 0; count <= 3; ++count) {
    SCOPED_TRACE(count);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(std::vector<std::string>(count, "1"), line, error));
    EXPECT_TRUE(error.empty()) << error;
  }
}

TEST(ParseCommandLine, HelpIsACommand) {
  CommandLine line;
  std::string error;
  ASSERT_TRUE(parse({"--help"}, line, error));
  EXPECT_EQ(line.command, Command::help);
}

TEST(ParseCommandLine, OptionsBeforeTheAngleMode) {
  CommandLine line;
  std::string error;
  // Covers both spellings, a value as the next word and a value after "=". The exact comparison
  // with 2.5f below is sound because 2.5 has an exact binary form.
  ASSERT_TRUE(parse({"--factor", "2.5", "--threads=3", "0", "a", "b", "c"}, line, error)) << error;
  EXPECT_EQ(line.factor, 2.5f);
  EXPECT_EQ(line.threads, 3);
  EXPECT_EQ(line.angleMode, 0);
  EXPECT_EQ(line.output, "c");
}

TEST(ParseCommandLine, EveryListedDescriptorNameIsAccepted) {
  // Without this check an empty list would skip the loop and let the test pass having tried
  // nothing.
  ASSERT_FALSE(descriptorNames().empty());
  for (const std::string& name : descriptorNames()) {
    SCOPED_TRACE(name);
    CommandLine line;
    std::string error;
    // Options in either order before the angle mode.
    ASSERT_TRUE(parse({"--descriptor", name, "--factor", "2", "1", "a", "b", "c"}, line, error))
        << error;
    EXPECT_EQ(line.descriptor, name);
    EXPECT_EQ(line.factor, 2.0f);
    CommandLine swapped;
    ASSERT_TRUE(parse({"--factor", "2", "--descriptor", name, "1", "a", "b", "c"}, swapped, error));
    EXPECT_EQ(swapped.descriptor, name);
  }
}

// In "factor_zero" the first "0" is the option's value and the second the angle mode. "-2" is
// taken as the value of --threads and then rejected, so the message names it instead of reporting
// a missing value.
TEST(ParseCommandLine, BadOptionsGiveOneReason) {
  struct Case { const char* name; std::vector<std::string> words; const char* error; };
  const Case cases[] = {
      {"unknown", {"--colour", "0", "a", "b", "c"}, "unknown option --colour"},
      {"no_value_at_end", {"--factor"}, "missing value for --factor"},
      {"factor_not_number", {"--factor", "x", "0", "a", "b", "c"}, "invalid value for --factor: x"},
      {"factor_zero", {"--factor", "0", "0", "a", "b", "c"}, "invalid value for --factor: 0"},
      {"factor_nan", {"--factor", "nan", "0", "a", "b", "c"}, "invalid value for --factor: nan"},
      {"threads_negative", {"--threads", "-2", "0", "a", "b", "c"}, "invalid value for --threads: -2"},
      {"threads_trailing", {"--threads", "2x", "0", "a", "b", "c"}, "invalid value for --threads: 2x"},
      {"unknown_descriptor", {"--descriptor", "nope", "0", "a", "b", "c"}, "unknown descriptor nope"},
      {"too_few_after_options", {"--factor", "2", "0", "a", "b"},
       "expected ANGLE_MODE IMAGE REGIONS OUTPUT after the options"},
      {"extra_after_options", {"--factor", "2", "0", "a", "b", "c", "d"}, "unexpected argument d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine line;
    std::string error;
    EXPECT_FALSE(parse(c.words, line, error));
    // The whole text is compared, so rewording a message in the parser means changing it here too.
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace regdesc
