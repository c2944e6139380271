/*
 * Checks the descriptor file reader by writing small texts to temporary files, reading them back
 * and comparing the values, byte form and regions. One test loads the same file through the
 * feature reader as well and takes its numbers as the reference. Malformed texts must give a false
 * return, an exact message and an empty set. The last test builds sets from values in memory and
 * checks when the byte form exists.
 */
#include <regdesc/matching/descriptor_set.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <regdesc/features/feature_text_file.h>
#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

TEST(ReadDescriptorSet, ReadsValuesRegionsAndTheByteForm) {
  // Two spaces before the values, as the descriptor tool writes them; integers written
  // with a fraction or an exponent; no final newline.
  test::TempFile file("3\n2\n10.5 20 0.01 0 0.04  0 255 7\n1 2 1e-3 -0.5 2 3 4.0 5e0");
  DescriptorSet set;
  std::string message;
  ASSERT_TRUE(readDescriptorSet(file.path(), set, message)) << message;
  EXPECT_EQ(3, set.length);
  // Stops the test here if a record is missing, since the lines below index regions[1].
  ASSERT_EQ(2u, set.count());
  EXPECT_EQ((std::vector<float>{0, 255, 7, 3, 4, 5}), set.values);
  EXPECT_TRUE(set.byteValued);
  // The tokens 4.0 and 5e0 are refused by the plain integer path because of the point and the
  // exponent, yet they still count as bytes: the check is on the value read, not on its spelling.
  EXPECT_EQ((std::vector<std::uint8_t>{0, 255, 7, 3, 4, 5}), set.bytes);
  EXPECT_EQ(10.5f, set.regions[0].x);
  EXPECT_EQ(20.0f, set.regions[0].y);
  // Compared with a double literal: the ellipse numbers are read as doubles, and 0.01 rounded to
  // float first would not be equal.
  EXPECT_EQ(0.01, set.regions[0].a);
  EXPECT_EQ(0.04, set.regions[0].c);
  EXPECT_EQ(1e-3, set.regions[1].a);
  EXPECT_EQ(-0.5, set.regions[1].b);
  EXPECT_EQ(2.0, set.regions[1].c);
}

TEST(ReadDescriptorSet, ValuesReadLikeTheFeatureReader) {
  // Fractions, exponents, signs, a subnormal, a value that underflows to 0, leading
  // zeros, more digits than a float holds, blank runs of every kind.
  std::string contents = "128.9\n2\n";
  // The tokens take different routes: 007 and 16777217 are plain integers, the latter rounding to
  // 16777216 as a float; 123456789012 has more than nine digits and goes through from_chars; 1e-50
  // is out of its range and is left to TextNumberReader.
  const char* tokens[] = {"0.1",    "-2.5e1",   "+3",           "1e-40", "1e-50", "007",   "-0",
                          "1.5E+2", "16777217", "123456789012", "3.",    ".25",   "0.0001"};
  for (int record = 0; record < 2; ++record) {
    contents += "12.25 \t-3e2 1 0.5 2\v";
    // The divisor 13 is the number of tokens and must change with the table. Adding the record
    // number shifts the second row by one token, so a value stored in the wrong row shows up.
    for (int k = 0; k < 128; ++k) contents += std::string(tokens[(k + record) % 13]) + (k % 7 ? " " : "\r\n");
  }
  test::TempFile file(contents);
  DescriptorSet set;
  std::string message;
  ASSERT_TRUE(readDescriptorSet(file.path(), set, message)) << message;
  FeatureList features;
  loadFeatures(file.path(), features, 1);
  ASSERT_EQ(2u, features.size());
  // The header says 128.9, which is truncated to 128.
  ASSERT_EQ(128, set.length);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(features[i]->getX(), set.regions[i].x);
    EXPECT_EQ(features[i]->getY(), set.regions[i].y);
    for (std::size_t k = 0; k < 128; ++k) {
      EXPECT_EQ(features[i]->getVec()[k], set.values[i * 128 + k]) << "record " << i << " value " << k;
    }
  }
  deleteDescriptors(features);
  EXPECT_EQ(0.5, set.regions[0].b);
  // A single value such as 0.1 is enough to drop the byte form of the whole set.
  EXPECT_FALSE(set.byteValued);
  EXPECT_TRUE(set.bytes.empty());
}

TEST(ReadDescriptorSet, HeaderLengthOfOneOrLessMeansRegionsOnly) {
  test::TempFile file("1.0\n2\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n");
  DescriptorSet set;
  std::string message;
  ASSERT_TRUE(readDescriptorSet(file.path(), set, message)) << message;
  EXPECT_EQ(0, set.length);
  EXPECT_EQ(2u, set.count());
  EXPECT_TRUE(set.values.empty());
  EXPECT_EQ(30.0f, set.regions[1].x);
}

TEST(ReadDescriptorSet, NumbersAfterTheLastRecordAreIgnored) {
  test::TempFile file("2\n1\n1 2 1 0 1 5 6\n7 8 9\n");
  DescriptorSet set;
  std::string message;
  ASSERT_TRUE(readDescriptorSet(file.path(), set, message)) << message;
  EXPECT_EQ(1u, set.count());
  EXPECT_EQ((std::vector<float>{5, 6}), set.values);
}

TEST(ReadDescriptorSet, ReportsBadFilesInOneLineNamingTheFile) {
  struct Case {
    const char* name;
    std::string contents;
    std::string expected;  // after "<path>"
  };
  const Case cases[] = {
      {"empty", "", ": bad header (expected the descriptor length and record count)"},
      {"text_header", "sift\n3\n", ": bad header (expected the descriptor length and record count)"},
      {"negative_count", "2\n-1\n", ": bad header (expected the descriptor length and record count)"},
      {"huge_length", "1e12\n1\n", ": bad header (expected the descriptor length and record count)"},
      {"short_values", "2\n2\n1 2 1 0 1 5 6\n1 2 1 0 1 5\n", ": the file ends after 1 of 2 records"},
      {"huge_count", "2\n2000000000\n1 2 1 0 1 5 6\n", ": the file ends after 1 of 2000000000 records"},
      // A length no buffer is sized for: the text cannot hold one record.
      {"huge_length_tiny_file", "266666660\n3\n1 2 1 0 1 5 6\n", ": the file ends after 0 of 3 records"},
      {"letters", "2\n1\n1 2 1 0 1 5 x\n", ":3: cannot read a number"},
      {"bare_exponent", "2\n1\n1 2 1 0 1 5 1e\n", ":3: cannot read a number"},
      {"float_overflow", "2\n2\n1 2 1 0 1 5 6\n\n1 2 1 0 1 5 1e39\n", ":5: number out of range"},
      {"double_overflow", "2\n1\n1 2 1e999 0 1 5 6\n", ":3: number out of range"},
      {"nan", "2\n1\n1 2 1 0 1 nan 6\n", ":3: cannot read a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFile file(c.contents);
    // Starts with one record so that the checks below prove a failed read empties the set.
    DescriptorSet set = descriptorSetFromValues(1, {4});
    std::string message;
    EXPECT_FALSE(readDescriptorSet(file.path(), set, message));
    EXPECT_EQ(file.path() + c.expected, message);
    EXPECT_EQ(0u, set.count());
    EXPECT_TRUE(set.values.empty());
  }
  DescriptorSet set;
  std::string message;
  const std::string missing = test::unopenablePath();
  EXPECT_FALSE(readDescriptorSet(missing.c_str(), set, message));
  EXPECT_EQ("cannot open descriptor file " + missing, message);
}

TEST(DescriptorSetFromValues, ByteFormOnlyForIntegersFrom0To255) {
  struct Case {
    const char* name;
    std::vector<float> values;
    bool byteValued;
  };
  const Case cases[] = {
      {"bytes", {0, 1, 254, 255}, true},
      {"above_255", {0, 1, 2, 256}, false},
      {"negative", {0, -1, 2, 3}, false},
      {"fraction", {0, 1.5f, 2, 3}, false},
      {"empty", {}, true},
  };
  // For the empty case no value breaks the byte rule, so the set is byte-valued with zero records.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DescriptorSet set = descriptorSetFromValues(2, c.values);
    EXPECT_EQ(c.values.size() / 2, set.count());
    EXPECT_EQ(c.byteValued, set.byteValued);
    EXPECT_EQ(c.byteValued ? c.values.size() : 0u, set.bytes.size());
  }
}

}  // namespace
}  // namespace regdesc
