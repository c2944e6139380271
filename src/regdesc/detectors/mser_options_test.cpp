/*
 * Checks that option texts are either stored exactly or refused without changing the settings, and
 * that area bounds convert to pixels on the right side of 1. A parse that can read its text
 * validates the whole settings object, so the parsing tests exercise the range checks too. No
 * image or detector run is needed.
 */
#include <gtest/gtest.h>
#include <regdesc/detectors/mser_options.h>

#include <string>

namespace regdesc {
namespace {

struct ParseCase {
  const char* name;
  const char* text;
};

TEST(ParseMserOption, StoresValidValues) {
  MserOptions options;
  std::string error;
  ASSERT_TRUE(parseMserOption("--delta", "12", options, error)) << error;
  ASSERT_TRUE(parseMserOption("--min-area", "0.001", options, error)) << error;
  ASSERT_TRUE(parseMserOption("--max-area", "14400", options, error)) << error;
  ASSERT_TRUE(parseMserOption("--max-variation", "0.5", options, error)) << error;
  ASSERT_TRUE(parseMserOption("--min-diversity", "0", options, error)) << error;
  EXPECT_EQ(options.delta, 12);
  EXPECT_EQ(options.minArea, 0.001);
  EXPECT_EQ(options.maxArea, 14400.0);
  EXPECT_EQ(options.maxVariation, 0.5f);
  EXPECT_EQ(options.minDiversity, 0.0f);
  EXPECT_TRUE(error.empty());
}

// Bad texts and values out of range: the message names the option and the text, and
// the options stay as they were.
TEST(ParseMserOption, RejectsBadTextsAndRanges) {
  // Some texts fail while being read, others only in validation: 256 is a whole number above the
  // largest delta, and 1 is just outside the half-open diversity range. 1e39 is a finite double
  // but too large for the float field.
  const ParseCase cases[] = {
      {"--delta", ""},
      {"--delta", "abc"},
      {"--delta", "5x"},
      {"--delta", "0"},
      {"--delta", "256"},
      {"--delta", "1.5"},
      {"--delta", " 5"},
      {"--min-area", "-1"},
      {"--min-area", "nan"},
      {"--max-area", "0"},
      {"--max-area", "inf"},
      {"--max-area", "1e400"},
      {"--max-variation", "-0.1"},
      {"--max-variation", "1e39"},
      {"--min-diversity", "1"},
      {"--min-diversity", "-0.2"},
      {"--min-diversity", "0.5,"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " '" + c.text + "'");
    MserOptions options;
    std::string error;
    EXPECT_FALSE(parseMserOption(c.name, c.text, options, error));
    EXPECT_EQ(error, std::string("invalid value for ") + c.name + ": " + c.text);
    EXPECT_EQ(options.delta, default_mser_delta);
    EXPECT_EQ(options.minArea, default_mser_min_area);
    EXPECT_EQ(options.maxArea, default_mser_max_area);
    EXPECT_EQ(options.maxVariation, default_mser_max_variation);
    EXPECT_EQ(options.minDiversity, default_mser_min_diversity);
  }
}

TEST(ParseMserOption, EveryListedNameIsTakenAndNoOther) {
  for (const std::string& name : mserOptionNames()) {
    SCOPED_TRACE(name);
    MserOptions options;
    std::string error;
    // The delta takes whole numbers only, while 0.5 lies in the range of each of the other four
    // options.
    const char* text = name == "--delta" ? "3" : "0.5";
    EXPECT_TRUE(parseMserOption(name, text, options, error)) << error;
  }
  MserOptions options;
  std::string error;
  // MserOptions has a radius field, but the parser takes no option name for it.
  EXPECT_FALSE(parseMserOption("--radius", "2", options, error));
  EXPECT_EQ(error, "unknown MSER option: --radius");
}

TEST(MserAreaPixels, FractionsUpToOneAndPixelsAbove) {
  EXPECT_EQ(mserAreaPixels(0, 1000), 0.0);
  EXPECT_EQ(mserAreaPixels(0.25, 1000), 250.0);
  // Exactly 1 still counts as a fraction, the whole image, so a bound of one pixel cannot be
  // written as 1.
  EXPECT_EQ(mserAreaPixels(1, 1000), 1000.0);
  EXPECT_EQ(mserAreaPixels(1.5, 1000), 1.5);
  EXPECT_EQ(mserAreaPixels(60, 1000), 60.0);
}

// Parsing validates every field, so one bad default would make each parse on fresh options fail.
TEST(ValidateMserOptions, DefaultsAreValid) {
  std::string error;
  EXPECT_TRUE(validateMserOptions(MserOptions(), error));
  EXPECT_TRUE(error.empty());
}

}  // namespace
}  // namespace regdesc
