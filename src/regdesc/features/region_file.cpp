// Reading region files for the describing commands.
#include <regdesc/features/region_file.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <regdesc/features/ellipse.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// True when the text starts with a header: a first line holding the dimension, then a
// whole non-negative count (on the same line or the next). A PNG, a list of region
// lines without a header or a file of words fails here, where loadFeatures would read
// garbage or nothing without a word.
bool hasRegionHeader(const std::string& text) {
  std::size_t lineEnd = text.find('\n');
  if (lineEnd == std::string::npos) lineEnd = text.size();
  const std::string firstLine = text.substr(0, lineEnd);
  char* end = nullptr;
  const char* begin = firstLine.c_str();
  std::strtod(begin, &end);
  if (end == begin) return false;
  std::size_t p = static_cast<std::size_t>(end - begin);
  while (p < lineEnd && isBlank(text[p])) ++p;
  // The count follows on the first line or after it; more than both there is no header.
  if (p == lineEnd) {
    p = lineEnd;
    while (p < text.size() && isBlank(text[p])) ++p;
  }
  // The count: digits only (a sign, a fraction or an exponent is no count).
  const std::size_t digits = p;
  while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
  if (p == digits) return false;
  if (p < text.size() && !isBlank(text[p])) return false;
  if (digits < lineEnd) {
    while (p < lineEnd && isBlank(text[p])) ++p;
    return p >= lineEnd;  // nothing after the count on a shared first line
  }
  return true;
}

// The words of a region file after its header, with the line structure the number
// readers ignore, so that a record that goes wrong is reported where it is.
class RecordWords {
 public:
  RecordWords(const std::string& text, std::size_t start) : text_(text), position_(start) {}

  // The next word; false at the end of the text. startsLine: only blanks stand between
  // the previous end of line (or the start of the text) and the word.
  bool next(std::string_view& word, bool& startsLine) {
    const std::size_t size = text_.size();
    startsLine = position_ == 0;
    while (position_ < size && isBlank(text_[position_])) {
      if (text_[position_] == '\n') startsLine = true;
      ++position_;
    }
    if (position_ >= size) return false;
    const std::size_t first = position_;
    while (position_ < size && !isBlank(text_[position_])) ++position_;
    word = std::string_view(text_).substr(first, position_ - first);
    return true;
  }
  // Words left on the current line.
  std::size_t wordsLeftOnLine() const {
    std::size_t count = 0, p = position_;
    const std::size_t size = text_.size();
    while (p < size && text_[p] != '\n') {
      while (p < size && text_[p] != '\n' && isBlank(text_[p])) ++p;
      if (p >= size || text_[p] == '\n') break;
      ++count;
      while (p < size && !isBlank(text_[p])) ++p;
    }
    return count;
  }
  void skipLine() {
    while (position_ < text_.size() && text_[position_] != '\n') ++position_;
  }

 private:
  const std::string& text_;
  std::size_t position_;
};

enum class FieldKind { number, nonFinite, malformed };

// A word as a number of a region file: the value a stream would read when the whole word
// is a decimal number; nonFinite for "nan", "inf" and numbers beyond the type's range
// (their value is kept: NaN or infinity); malformed for anything else.
template <typename Real>
FieldKind readField(std::string_view word, Real& value) {
  const bool decimal = !word.empty() && word.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
  // The common case without a copy: from_chars and strtof / strtod round alike, so they
  // give the same bits; anything else (a sign, overflow, names) goes the long way.
  if (decimal && word[0] != '+') {
    Real parsed;
    const std::from_chars_result result = std::from_chars(word.data(), word.data() + word.size(), parsed);
    if (result.ec == std::errc() && result.ptr == word.data() + word.size()) {
      value = parsed;
      return FieldKind::number;
    }
  }
  const std::string text(word);
  char* end = nullptr;
  const Real parsed = sizeof(Real) == sizeof(float) ? static_cast<Real>(std::strtof(text.c_str(), &end))
                                                    : static_cast<Real>(std::strtod(text.c_str(), &end));
  if (end != text.c_str() + text.size() || text.empty()) return FieldKind::malformed;
  value = parsed;
  if (std::isfinite(parsed)) return decimal ? FieldKind::number : FieldKind::malformed;
  // NaN and infinity by name, or a decimal number out of range.
  if (decimal) return FieldKind::nonFinite;
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower[0] == '+' || lower[0] == '-') lower.erase(0, 1);
  const bool named = lower == "nan" || lower == "inf" || lower == "infinity" || lower.rfind("nan(", 0) == 0;
  return named ? FieldKind::nonFinite : FieldKind::malformed;
}

std::string recordPrefix(const char* name, int record) {
  return std::string(name) + ": record " + std::to_string(record) + ": ";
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
  std::vector<std::string> warnings;
  return parseRegionText(std::move(text), name, regions, messages, warnings, error);
}

bool parseRegionText(std::string text, const char* name, std::vector<RegionEllipse>& regions,
                     std::ostream& messages, std::vector<std::string>& warnings, std::string& error) {
  if (!hasRegionHeader(text)) {
    error = std::string("not a region file (no header of dimension and count): ") + name;
    return false;
  }
  RecordWords words(text, 0);
  std::string_view word;
  bool startsLine = false;
  float dimension = 0;
  int count = 0;
  long long countValue = 0;
  if (!words.next(word, startsLine) || readField(word, dimension) != FieldKind::number ||
      !words.next(word, startsLine) || !std::isdigit(static_cast<unsigned char>(word[0]))) {
    error = std::string("not a region file (no header of dimension and count): ") + name;
    return false;
  }
  countValue = std::strtoll(std::string(word).c_str(), nullptr, 10);
  count = static_cast<int>(std::min<long long>(countValue, std::numeric_limits<int>::max()));
  // Values after the ellipse (a descriptor file's) are read and dropped, as loadFeatures
  // drops them.
  const int n = dimension > 1 ? static_cast<int>(std::min(dimension, 2147483520.0f)) : 0;
  const std::size_t fieldsPerRecord = 5 + static_cast<std::size_t>(n);
  std::vector<RegionEllipse> read;
  read.reserve(static_cast<std::size_t>(std::min(count, 1 << 22)));
  bool stopped = false;
  for (int k = 0; k < count && !stopped; ++k) {
    const int record = k + 1;
    float x = 0, y = 0;
    double ellipse[3] = {0, 0, 0};
    bool recordStartsLine = false, nonFinite = false;
    std::size_t field = 0;
    for (; field < fieldsPerRecord; ++field) {
      if (!words.next(word, startsLine)) break;
      if (field == 0) recordStartsLine = startsLine;
      FieldKind kind;
      if (field < 2) {
        kind = readField(word, field == 0 ? x : y);
      } else if (field < 5) {
        kind = readField(word, ellipse[field - 2]);
      } else {
        float value = 0;
        kind = readField(word, value);
        if (kind == FieldKind::nonFinite) kind = FieldKind::number;  // dropped anyway
      }
      if (kind == FieldKind::malformed) {
        warnings.push_back(recordPrefix(name, record) + "'" + std::string(word.substr(0, 40)) +
                           "' is not a number; reading stops there");
        stopped = true;
        break;
      }
      if (kind == FieldKind::nonFinite && !nonFinite) {
        nonFinite = true;
        warnings.push_back(recordPrefix(name, record) + "'" + std::string(word.substr(0, 40)) +
                           "' is not a finite number; the region is kept, its descriptor is zeros");
      }
    }
    if (stopped) break;
    if (field < fieldsPerRecord) {
      if (field > 0)
        warnings.push_back(recordPrefix(name, record) + "the file ends inside the record");
      break;
    }
    // A record alone at the start of its line, with values left over on that line: the
    // lines hold more columns than the header's dimension says. The rest of the line is
    // skipped so that the next record starts on the next line, in step; several whole
    // records on one line are read as they are.
    if (recordStartsLine) {
      const std::size_t left = words.wordsLeftOnLine();
      if (left > 0 && left % fieldsPerRecord != 0) {
        warnings.push_back(recordPrefix(name, record) + "its line holds " +
                           std::to_string(left + fieldsPerRecord) + " values where the header's " +
                           "dimension gives " + std::to_string(fieldsPerRecord) +
                           "; the rest of the line is skipped");
        words.skipLine();
      }
    }
    read.push_back(ellipseRegion(x, y, ellipse[0], ellipse[1], ellipse[2]));
  }
  if (count != 0 && static_cast<long long>(read.size()) != countValue) {
    messages << "warning:" << std::endl;
    messages << "in header: " << count << ", in file: " << read.size() << std::endl;
    warnings.push_back(std::string(name) + ": read " + std::to_string(read.size()) +
                       " regions where the header says " + std::to_string(count));
  }
  regions = std::move(read);
  return true;
}

bool readRegionFile(const char* path, std::vector<RegionEllipse>& regions, std::ostream& messages,
                    std::vector<std::string>& warnings, std::string& error) {
  std::string text;
  if (!isRegularFile(path) || !TextNumberReader::loadFile(path, text)) {
    error = std::string("cannot open region file ") + path + fileProblem(path);
    return false;
  }
  return parseRegionText(std::move(text), path, regions, messages, warnings, error);
}

bool readRegionFile(const char* path, std::vector<RegionEllipse>& regions, std::ostream& messages,
                    std::string& error) {
  std::vector<std::string> warnings;
  return readRegionFile(path, regions, messages, warnings, error);
}

}  // namespace regdesc
