// Reading descriptor files into one matrix. The file is loaded whole and scanned in
// place; plain integers (all values of a SIFT file) take a direct path, other numbers
// go through from_chars, and the rare tokens from_chars does not take whole through
// the feature readers' own number reader, so every number gets the value the feature
// file reader would give it.
#include <regdesc/matching/descriptor_set.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <system_error>
#include <utility>

#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

constexpr int byte_max = 255;
// Digits of a plain integer token that an int holds whatever they are.
constexpr std::size_t max_direct_digits = 9;
// Numbers of a record besides its values: x y a b c.
constexpr std::size_t region_numbers = 5;

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class ScanStatus { ok, end_of_text, unreadable, out_of_range };

// Walks the text number by number, cutting tokens as an input stream does: an optional
// sign, digits, and for floating-point numbers a fraction and an exponent (only after
// mantissa digits).
class NumberScanner {
 public:
  NumberScanner(const char* begin, const char* end) : begin_(begin), position_(begin), end_(end) {}

  // The common case, kept small so that it inlines: unsigned digits only, short enough
  // for an int, not followed by a fraction or an exponent. False (nothing consumed)
  // for any other token.
  bool nextPlainInteger(int& value) {
    const char* start = skipBlanks();
    const char* p = start;
    int integer = 0;
    for (; p != end_ && isDigit(*p); ++p) {
      if (static_cast<std::size_t>(p - start) < max_direct_digits) integer = integer * 10 + (*p - '0');
    }
    const std::size_t digits = static_cast<std::size_t>(p - start);
    if (digits == 0 || digits > max_direct_digits || (p != end_ && (*p == '.' || *p == 'e' || *p == 'E'))) {
      return false;
    }
    position_ = p;
    value = integer;
    return true;
  }

  template <typename Real>
  ScanStatus next(Real& value) {
    // A plain integer converts to Real with a single rounding, as the decimal
    // conversion does.
    int integer = 0;
    if (nextPlainInteger(integer)) {
      value = static_cast<Real>(integer);
      return ScanStatus::ok;
    }
    const char* start = skipBlanks();
    if (start == end_) return ScanStatus::end_of_text;
    const char* tokenEnd = floatingPointTokenEnd(start);
    position_ = tokenEnd;
    if (tokenEnd == start) return ScanStatus::unreadable;
    const char* first = *start == '+' ? start + 1 : start;  // from_chars takes no plus sign
    const std::from_chars_result result = std::from_chars(first, tokenEnd, value);
    if (result.ec == std::errc() && result.ptr == tokenEnd) return ScanStatus::ok;
    // Overflow, underflow or a token that is not a whole number ("1e", "-"): the
    // feature readers' conversion decides, so that both accept the same text.
    TextNumberReader reader{std::string(start, tokenEnd)};
    if (reader >> value) return ScanStatus::ok;
    return result.ec == std::errc::result_out_of_range ? ScanStatus::out_of_range : ScanStatus::unreadable;
  }

  // An int token: sign and digits.
  ScanStatus next(int& value) {
    const char* start = skipBlanks();
    if (start == end_) return ScanStatus::end_of_text;
    const char* p = start;
    if (p != end_ && (*p == '+' || *p == '-')) ++p;
    while (p != end_ && isDigit(*p)) ++p;
    position_ = p;
    if (p == start) return ScanStatus::unreadable;
    TextNumberReader reader{std::string(start, p)};
    if (reader >> value) return ScanStatus::ok;
    return value == INT_MAX || value == INT_MIN ? ScanStatus::out_of_range : ScanStatus::unreadable;
  }

  // Line (from 1) of the last token read or failed on.
  long line() const { return 1 + std::count(begin_, std::min(position_, end_), '\n'); }

 private:
  const char* skipBlanks() {
    while (position_ != end_ && isBlank(*position_)) ++position_;
    return position_;
  }

  const char* floatingPointTokenEnd(const char* p) const {
    if (p != end_ && (*p == '+' || *p == '-')) ++p;
    bool digits = false;
    for (; p != end_ && isDigit(*p); ++p) digits = true;
    if (p != end_ && *p == '.') {
      for (++p; p != end_ && isDigit(*p); ++p) digits = true;
    }
    if (digits && p != end_ && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p != end_ && (*p == '+' || *p == '-')) ++p;
      while (p != end_ && isDigit(*p)) ++p;
    }
    return p;
  }

  const char* begin_;
  const char* position_;
  const char* end_;
};

bool isByte(float value) {
  return value >= 0 && value <= byte_max && value == static_cast<float>(static_cast<int>(value));
}

// The message of a number that could not be read, or of a file that ended early.
std::string scanFailure(const char* path, const NumberScanner& scanner, ScanStatus status,
                        std::size_t recordsRead, std::size_t count) {
  const std::string where = std::string(path) + ":" + std::to_string(scanner.line()) + ": ";
  switch (status) {
    case ScanStatus::end_of_text:
      return std::string(path) + ": the file ends after " + std::to_string(recordsRead) + " of " +
             std::to_string(count) + " records";
    case ScanStatus::out_of_range:
      return where + "number out of range";
    default:
      return where + "cannot read a number";
  }
}

}  // namespace

DescriptorSet descriptorSetFromValues(int length, std::vector<float> values) {
  DescriptorSet set;
  set.length = length;
  const std::size_t count = length > 0 ? values.size() / static_cast<std::size_t>(length) : 0;
  set.regions.resize(count);
  set.byteValued = std::all_of(values.begin(), values.end(), isByte);
  if (set.byteValued) set.bytes.assign(values.begin(), values.end());
  set.values = std::move(values);
  return set;
}

bool readDescriptorSet(const char* path, DescriptorSet& set, std::string& message) {
  set = DescriptorSet();
  std::string text;
  if (!TextNumberReader::loadFile(path, text)) {
    message = std::string("cannot open descriptor file ") + path;
    return false;
  }
  NumberScanner scanner(text.data(), text.data() + text.size());
  float dimension = 0;
  int count = 0;
  if (scanner.next(dimension) != ScanStatus::ok || scanner.next(count) != ScanStatus::ok || count < 0 ||
      !(dimension < static_cast<float>(INT_MAX))) {
    message = std::string(path) + ": bad header (expected the descriptor length and record count)";
    return false;
  }
  const int length = dimension > 1 ? static_cast<int>(dimension) : 0;
  const std::size_t values = static_cast<std::size_t>(length);
  // Every number takes a character and a blank separates it from the next, so the text
  // holds at most `fitting` whole records: the buffers are sized for no more, whatever
  // the header claims. A record past them can only be cut short by the end of the
  // text; its numbers are scanned to find where, but not kept.
  const std::size_t fitting = (text.size() + 1) / (2 * (region_numbers + values));
  const std::size_t capacity = std::min(static_cast<std::size_t>(count), fitting);

  DescriptorSet result;
  result.length = length;
  result.regions.reserve(capacity);
  result.values.resize(capacity * values);
  result.bytes.resize(capacity * values);
  for (std::size_t record = 0; record < static_cast<std::size_t>(count); ++record) {
    DescriptorRegion region;
    ScanStatus status = scanner.next(region.x);
    if (status == ScanStatus::ok) status = scanner.next(region.y);
    if (status == ScanStatus::ok) status = scanner.next(region.a);
    if (status == ScanStatus::ok) status = scanner.next(region.b);
    if (status == ScanStatus::ok) status = scanner.next(region.c);
    const bool kept = record < capacity;
    float* row = kept ? result.values.data() + record * values : nullptr;
    std::uint8_t* byteRow = kept ? result.bytes.data() + record * values : nullptr;
    bool rowBytes = true;
    for (std::size_t k = 0; k < values && status == ScanStatus::ok; ++k) {
      int integer = 0;
      float value = 0;
      if (scanner.nextPlainInteger(integer)) {
        value = static_cast<float>(integer);
        rowBytes = rowBytes && integer <= byte_max;
      } else {
        status = scanner.next(value);
        rowBytes = rowBytes && isByte(value);
        if (rowBytes) integer = static_cast<int>(value);
      }
      if (kept) {
        row[k] = value;
        byteRow[k] = static_cast<std::uint8_t>(integer);
      }
    }
    if (status == ScanStatus::ok && !kept) status = ScanStatus::end_of_text;  // cannot happen: see above
    if (status != ScanStatus::ok) {
      message = scanFailure(path, scanner, status, record, static_cast<std::size_t>(count));
      return false;
    }
    result.byteValued = result.byteValued && rowBytes;
    result.regions.push_back(region);
  }
  const std::size_t cells = result.regions.size() * values;
  result.values.resize(cells);
  result.bytes.resize(cells);
  if (!result.byteValued) std::vector<std::uint8_t>().swap(result.bytes);
  set = std::move(result);
  return true;
}

}  // namespace regdesc
