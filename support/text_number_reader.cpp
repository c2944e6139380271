// Stream-compatible number reading from text in memory.
#include "support/text_number_reader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

namespace regdesc {

namespace {

// The cast is needed because std::isspace is undefined for negative values other than EOF, which a
// plain char can hold.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TextNumberReader::loadFile(const char* path, std::string& text) {
  std::ifstream input(path, std::ios::binary);
  if (!input) return false;
  std::ostringstream content;
  // An empty file sets failbit on content, which is not tested here, so it loads as empty text
  // with a true result.
  content << input.rdbuf();
  text = std::move(content).str();
  return !input.bad();
}

// Skips blanks, then greedily takes characters in the order a number allows and leaves position_
// just after them. Reading "3.5" as an int thus yields 3 and leaves ".5" for the next read. If
// nothing fits, token is empty and position_ stays on the character that stopped it.
bool TextNumberReader::nextToken(bool floatingPoint, std::string& token) {
  token.clear();
  const std::size_t size = text_.size();
  while (position_ < size && isBlank(text_[position_])) ++position_;
  std::size_t p = position_;
  if (p < size && (text_[p] == '+' || text_[p] == '-')) ++p;
  bool digits = false;
  while (p < size && isDigit(text_[p])) {
    ++p;
    digits = true;
  }
  if (floatingPoint) {
    if (p < size && text_[p] == '.') {
      ++p;
      while (p < size && isDigit(text_[p])) {
        ++p;
        digits = true;
      }
    }
    // An exponent is taken only after mantissa digits; its sign and digits follow.
    if (digits && p < size && (text_[p] == 'e' || text_[p] == 'E')) {
      ++p;
      if (p < size && (text_[p] == '+' || text_[p] == '-')) ++p;
      while (p < size && isDigit(text_[p])) ++p;
    }
  }
  token.assign(text_, position_, p - position_);
  position_ = p;
  // Set even for a good token that touches the end of the text; after "7\n" it stays unset until
  // the next read skips the newline.
  if (position_ >= size) eof_ = true;
  return !token.empty();
}

TextNumberReader& TextNumberReader::operator>>(float& value) {
  // Failure is sticky: later reads consume nothing and leave their value as it was.
  if (failed_) return *this;
  if (!nextToken(true, token_)) {
    failed_ = true;
    value = 0;
    return *this;
  }
  char* end = nullptr;
  const float parsed = std::strtof(token_.c_str(), &end);
  // Text the conversion does not take whole ("1e", "-", ".") fails; so does overflow.
  if (end != token_.c_str() + token_.size()) {
    failed_ = true;
    value = 0;
  } else if (std::isinf(parsed)) {
    failed_ = true;
    // Overflow stores the largest finite value with the sign kept: "-1e50" gives minus the float
    // maximum and a failed read.
    value = std::copysign(std::numeric_limits<float>::max(), parsed);
  } else {
    value = parsed;
  }
  return *this;
}

TextNumberReader& TextNumberReader::operator>>(double& value) {
  if (failed_) return *this;
  if (!nextToken(true, token_)) {
    failed_ = true;
    value = 0;
    return *this;
  }
  char* end = nullptr;
  const double parsed = std::strtod(token_.c_str(), &end);
  if (end != token_.c_str() + token_.size()) {
    failed_ = true;
    value = 0;
  } else if (std::isinf(parsed)) {
    failed_ = true;
    value = std::copysign(std::numeric_limits<double>::max(), parsed);
  } else {
    value = parsed;
  }
  return *this;
}

TextNumberReader& TextNumberReader::operator>>(int& value) {
  if (failed_) return *this;
  if (!nextToken(false, token_)) {
    failed_ = true;
    value = 0;
    return *this;
  }
  char* end = nullptr;
  // strtol sets errno only on error, so an old ERANGE must be cleared first.
  errno = 0;
  const long parsed = std::strtol(token_.c_str(), &end, 10);
  if (end != token_.c_str() + token_.size()) {
    failed_ = true;
    value = 0;
  } else if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN) {
    failed_ = true;
    // The sign of the saturated or too wide result picks the limit: "3000000000" stores INT_MAX,
    // "-3000000000" INT_MIN.
    value = parsed > 0 ? INT_MAX : INT_MIN;
  } else {
    value = static_cast<int>(parsed);
  }
  return *this;
}

}  // namespace regdesc
