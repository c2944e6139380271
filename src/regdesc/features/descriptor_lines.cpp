// Fast text formatting of descriptor and angle files.
#include <regdesc/features/descriptor_lines.h>

#include <array>
#include <cmath>

#include <regdesc/features/ellipse.h>
#include <regdesc/support/general_format.h>

namespace regdesc {

namespace {

// A non-finite value is written as 0: the infinite scale of a degenerate ellipse, or
// 1/s^2 of a scale that vanished, would otherwise write "inf", which no reader of these
// files takes for a number. Finite values are written as they are.
void appendNumber(std::string& line, double value) {
  char text[general_format_max_chars];
  line.append(text, formatGeneral(text, std::isfinite(value) ? value : 0.0) - text);
}

// " 0" .. " 255", the text of every quantised descriptor value with its space.
struct QuantisedText {
  std::array<std::array<char, 4>, 256> text{};
  std::array<unsigned char, 256> length{};
  QuantisedText() {
    for (int v = 0; v < 256; ++v) {
      char* out = text[v].data();
      *out++ = ' ';
      if (v >= 100) *out++ = static_cast<char>('0' + v / 100);
      if (v >= 10) *out++ = static_cast<char>('0' + v / 10 % 10);
      *out++ = static_cast<char>('0' + v % 10);
      length[v] = static_cast<unsigned char>(out - text[v].data());
    }
  }
};
const QuantisedText quantised_text;

}  // namespace

void appendRegionFields(std::string& line, float x, float y, float s) {
  const float a = circleCoefficient(s);
  appendNumber(line, x);
  line += ' ';
  appendNumber(line, y);
  line += ' ';
  appendNumber(line, a);
  line += " 0 ";
  appendNumber(line, a);
  line += ' ';
}

void appendQuantisedValues(std::string& line, const unsigned char* values, int n) {
  for (int i = 0; i < n; ++i) {
    const unsigned char v = values[i];
    line.append(quantised_text.text[v].data(), quantised_text.length[v]);
  }
}

void appendValues(std::string& line, const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    line += ' ';
    appendNumber(line, values[i]);
  }
}

void appendShapeFields(std::string& line, float x, float y, float s, float m11, float m12,
                       float m21, float m22) {
  double a, b, c;
  scaleShapeToEllipse(s, m11, m12, m21, m22, a, b, c);
  appendNumber(line, x);
  line += ' ';
  appendNumber(line, y);
  for (const double coefficient : {a, b, c}) {
    line += ' ';
    appendNumber(line, coefficient);
  }
}

void appendCommonLine(std::string& line, const FeatureDescriptor& record) {
  appendShapeFields(line, record.getX(), record.getY(), record.getScale(), record.getMi11(),
                    record.getMi12(), record.getMi21(), record.getMi22());
  appendValues(line, record.vec, record.vec != nullptr ? record.getSize() : 0);
  line += '\n';
}

void appendAngleLine(std::string& line, float angle, float s) {
  appendNumber(line, angle);
  line += ' ';
  appendNumber(line, s);
  line += '\n';
}

void save(std::ostream& output, FeatureDescriptor* record) {
  std::string line;
  appendRegionFields(line, record->getX(), record->getY(), record->getScale());
  appendValues(line, record->vec, record->vec != nullptr ? record->getSize() : 0);
  line += '\n';
  output << line;
}

}  // namespace regdesc
