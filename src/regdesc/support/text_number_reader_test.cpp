/*
 * Uses std::istringstream as the reference for the reader: both consume the same text in step, and
 * their values and states are compared after each read. Every text is replayed under several
 * sequences of number types, because the type decides where a token ends and what overflows.
 * Loading from disk is checked only for a path that does not exist.
 */
#include <regdesc/support/text_number_reader.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace regdesc {
namespace {

// Reads the same text with an input stream and with the reader, in the given order of
// kinds ('f' float, 'd' double, 'i' int), and expects the same values and states.
void expectSameAsStream(const std::string& text, const std::string& kinds) {
  SCOPED_TRACE("text \"" + text + "\" as " + kinds);
  std::istringstream stream(text);
  TextNumberReader reader(text);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(k);
    if (kinds[k] == 'f') {
      // Both targets start from the same odd value, so a read that reports success without storing
      // anything shows up as a difference.
      float a = -7, b = -7;
      stream >> a;
      reader >> b;
      if (stream) {
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " vs " << b;
      }
    } else if (kinds[k] == 'd') {
      double a = -7, b = -7;
      stream >> a;
      reader >> b;
      if (stream) {
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " vs " << b;
      }
    } else {
      int a = -7, b = -7;
      stream >> a;
      reader >> b;
      if (stream) {
        EXPECT_EQ(a, b);
      }
    }
    // The loop goes on after a failure, so this also checks that later reads keep failing and
    // leave the end-of-text state as the stream does.
    EXPECT_EQ(static_cast<bool>(stream), static_cast<bool>(reader));
    EXPECT_EQ(stream.eof(), reader.eof());
  }
}

TEST(TextNumberReader, ReadsLikeAnInputStream) {
  const char* texts[] = {
      "1.5 2 3",     "+2 -0 .5",      "5. 1e5 1E-3",  "1e 2",          "1e+ 2",
      "1.2.3",       "0x1p3",         "inf 1",        "nan",           "1e50 2",
      "1e-50 2",     "1e-40",         "abc",          "  \n\t 7 ",     "3.0 4",
      "-",           "+",             "2147483648 1", "-2147483649",   "1e400",
      "358.366 442.256 0.000955736 9.39235e-05 0.000685067\n",
      "0.1 0.2 0.3", "123456789012345678901234567890", "1,5", "7x",  "",
      "0.000000000000000000000000000000000000000000001",
      "-.5 +.25 -0.0", "1.17549435e-38 1.4e-45 7e-46", "3.4028235e38 3.4028236e38 -3.5e38",
      "0.30000000000000004 9007199254740993", "2.2250738585072011e-308 4.9e-324 1e-400",
      "1.7976931348623157e308 1.7976931348623159e308", "00012.500 0e0 -0e-7",
  };
  for (const char* text : texts) {
    // Mixed kinds show what a read leaves behind: "3.0 4" as "iff" gives 3, then 0 from the
    // remaining ".0", then 4.
    for (const char* kinds : {"fff", "ddd", "iff", "fif", "ddf", "iii"}) expectSameAsStream(text, kinds);
  }
}

TEST(TextNumberReader, LoadFileOfAMissingFileFails) {
  std::string text;
  EXPECT_FALSE(TextNumberReader::loadFile("/nonexistent/file.txt", text));
}

}  // namespace
}  // namespace regdesc
