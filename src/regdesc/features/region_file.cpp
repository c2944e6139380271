// Reading region files for the describing commands.
#include <regdesc/features/region_file.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <regdesc/features/ellipse.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

// True when the text starts with a header: a first line holding one number and then a
// whole non-negative count. A PNG, a list of region lines without a header or a file
// of words fails here, where loadFeatures would read garbage or nothing without a word.
bool hasRegionHeader(const std::string& text) {
  std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) lineEnd = text.size();
  const std::string firstLine = text.substr(0, lineEnd);
  char* end = nullptr;
  const char* begin = firstLine.c_str();
  std::strtod(begin, &end);
  if (end == begin) return false;
  while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (*end != '\0') return false;  // more than the dimension on the first line
  // The count: digits only (a sign, a fraction or an exponent is no count).
  std::size_t p = lineEnd;
  while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
  const std::size_t digits = p;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
  if (p == digits) return false;
  return p == text.size() || std::isspace(static_cast<unsigned char>(text[p]));
}

}  // namespace

RegionEllipse ellipseRegion(float x, float y, double a, double b, double c) {
  RegionEllipse region;
  region.x = x;
  region.y = y;
  region.a = a;
  region.b = b;
  region.c = c;
  const ScaleShape shape = ellipseToScaleShape(a, b, c);
  region.s = static_cast<float>(shape.s);
  region.m11 = static_cast<float>(shape.m11);
  region.m12 = static_cast<float>(shape.m12);
  region.m21 = static_cast<float>(shape.m21);
  region.m22 = static_cast<float>(shape.m22);
  return region;
}

RegionEllipse recordRegion(const FeatureDescriptor& record) {
  RegionEllipse region;
  region.x = record.getX();
  region.y = record.getY();
  region.s = record.getScale();
  region.m11 = record.getMi11();
  region.m12 = record.getMi12();
  region.m21 = record.getMi21();
  region.m22 = record.getMi22();
  scaleShapeToEllipse(region.s, region.m11, region.m12, region.m21, region.m22, region.a, region.b,
                      region.c);
  return region;
}

bool parseRegionText(std::string text, const char* name, std::vector<RegionEllipse>& regions,
                     std::ostream& messages, std::string& error) {
  if (!hasRegionHeader(text)) {
    error = std::string("not a region file (no header of dimension and count): ") + name;
    return false;
  }
  TextNumberReader input(std::move(text));
  float dimension = 0;
  int count = 0;
  if (!(input >> dimension >> count)) {
    error = std::string("not a region file (no header of dimension and count): ") + name;
    return false;
  }
  // Mirrors loadFeatures: values after the ellipse are read and dropped.
  const int n = dimension > 1 ? static_cast<int>(std::min(dimension, 2147483520.0f)) : 0;
  std::vector<RegionEllipse> read;
  if (count > 0 && input.good()) {
    read.reserve(static_cast<std::size_t>(std::min(count, 1 << 22)));
    for (int k = 0; k < count; ++k) {
      float x, y;
      double a, b, c;
      if (!(input >> x >> y >> a >> b >> c)) break;
      bool complete = true;
      float value;
      for (int i = 0; i < n && complete; ++i) complete = static_cast<bool>(input >> value);
      if (!complete) break;
      read.push_back(ellipseRegion(x, y, a, b, c));
      if (input.eof()) break;
    }
  }
  if (count != 0 && static_cast<long long>(read.size()) != count) {
    messages << "warning:" << std::endl;
    messages << "in header: " << count << ", in file: " << read.size() << std::endl;
  }
  regions = std::move(read);
  return true;
}

bool readRegionFile(const char* path, std::vector<RegionEllipse>& regions, std::ostream& messages,
                    std::string& error) {
  std::string text;
  if (!isRegularFile(path) || !TextNumberReader::loadFile(path, text)) {
    error = std::string("cannot open region file ") + path;
    return false;
  }
  return parseRegionText(std::move(text), path, regions, messages, error);
}

}  // namespace regdesc
