/*
 * Checks the text written for descriptor and angle files. The number formatter is compared with
 * printf and iostreams, the fast path for quantised values with save, and short lines with literal
 * text. The lines are built by appending to one string, so the spaces each function adds before or
 * after its fields are part of what is tested.
 */
#include <regdesc/features/descriptor_lines.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <random>
#include <sstream>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/support/general_format.h>

namespace regdesc {
namespace {

// The reference text: "%g" keeps six significant digits, as a default ostream does.
std::string printfGeneral(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

TEST(FormatGeneral, AgreesWithPrintfAndIostreams) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> wide(-1e7f, 1e7f);
  // Includes both sides of the switch to exponents: 999999 stays as it is while 1e6 becomes 1e+06,
  // and 0.0001 stays while 0.00001 becomes 1e-05.
  std::vector<double> values = {0.0, -0.0, 1.0, 255.0, 100000.0, 999999.0, 1e6, 1234567.0,
                                0.0001, 0.00001, 1.0 / 3, -2.5, 1e-40, 3.4e38, NAN, INFINITY,
                                -INFINITY, 0.0079719, 358.366};
  for (int i = 0; i < 2000; ++i) {
    values.push_back(wide(random));
    values.push_back(wide(random) * 1e-9f);
    values.push_back(static_cast<float>(random() % 300));
  }
  for (double value : values) {
    char text[general_format_max_chars];
    // formatGeneral returns the end of the text, which gives the string its length.
    const std::string formatted(text, formatGeneral(text, value));
    EXPECT_EQ(formatted, printfGeneral(value)) << value;
    std::ostringstream stream;
    stream << value;
    EXPECT_EQ(formatted, stream.str()) << value;
  }
}

TEST(DescriptorLines, FastLineEqualsSave) {
  FeatureDescriptor record(358.366f, 442.256f, 37.1f, 1.0f);
  record.allocVec(128);
  std::vector<unsigned char> bytes(128);
  for (int i = 0; i < 128; ++i) {
    // 37 is odd, so the 128 values are all different, and they include numbers of one, two and
    // three digits.
    bytes[i] = static_cast<unsigned char>((i * 37) % 256);
    record.vec[i] = bytes[i];
  }
  std::ostringstream saved;
  save(saved, &record);
  std::string line;
  appendRegionFields(line, record.getX(), record.getY(), record.getScale());
  appendQuantisedValues(line, bytes.data(), 128);
  line += '\n';
  EXPECT_EQ(line, saved.str());
  // A literal check, as the comparison above would miss an error shared by both paths. 1 / 37.1^2
  // is 0.000726528, and the 37 characters end inside the fifth field.
  EXPECT_EQ(line.substr(0, 37), "358.366 442.256 0.000726528 0 0.00072");
}

TEST(Save, RecordWithoutValuesEndsInTheSpaceAfterTheFifthField) {
  FeatureDescriptor record(1.0f, 2.0f, 2.0f, 1.0f);
  std::ostringstream saved;
  save(saved, &record);
  // The region fields end in a space and each value brings its own, so a line with values has two
  // spaces there and this one keeps a single trailing space.
  EXPECT_EQ(saved.str(), "1 2 0.25 0 0.25 \n");
}

TEST(AppendAngleLine, AngleThenScale) {
  std::string line;
  appendAngleLine(line, -1.5707964f, 7.0710678f);
  // Six significant digits, with trailing zeros dropped: -1.57080 becomes -1.5708.
  EXPECT_EQ(line, "-1.5708 7.07107\n");
}

// The scale of a degenerate ellipse is infinite and 1/s^2 of a vanishing scale is
// too; the files get 0 there, never "inf" or "nan".
TEST(DescriptorLines, NonFiniteNumbersAreWrittenAsZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::string line;
  appendAngleLine(line, 0.5f, inf);
  appendAngleLine(line, nan, 2.0f);
  EXPECT_EQ(line, "0.5 0\n0 2\n");
  line.clear();
  appendRegionFields(line, 1.0f, 2.0f, 0.0f);  // 1/s^2 infinite
  appendRegionFields(line, 1.0f, 2.0f, inf);   // 1/s^2 zero already
  EXPECT_EQ(line, "1 2 0 0 0 1 2 0 0 0 ");
  line.clear();
  const float values[] = {inf, -inf, nan, 1.5f};
  // Zeros stand in for the three non-finite values, so 1.5 keeps its position in the line.
  appendValues(line, values, 4);
  EXPECT_EQ(line, " 0 0 0 1.5");
}

}  // namespace
}  // namespace regdesc
