// Stream-compatible number reading from text in memory.
#include <regdesc/support/text_number_reader.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <system_error>

#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool TextNumberReader::loadFile(const char* path, std::string& text) {
  if (!isRegularFile(path)) return false;
  std::ifstream input(path, std::ios::binary | std::ios::ate);
  if (!input) return false;
  // Read at once into a string of the file's size: no copy of a copy of the file
  // (fresh memory costs more than the reading).
  const std::streamoff size = input.tellg();
  if (size < 0 || !input.seekg(0)) return false;
  text.resize(static_cast<std::size_t>(size));
  input.read(text.data(), size);
  text.resize(static_cast<std::size_t>(input.gcount()));
  return !input.bad();
}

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
  if (position_ >= size) eof_ = true;
  return !token.empty();
}

namespace {

// Converts a whole token like the stream does: text the conversion does not take whole
// ("1e", "-", ".") fails with 0; overflow fails with the largest value of that sign.
template <typename Real>
bool convertToken(const std::string& token, Real (*convert)(const char*, char**), Real& value) {
  char* end = nullptr;
  const Real parsed = convert(token.c_str(), &end);
  if (end != token.c_str() + token.size()) {
    value = 0;
    return false;
  }
  if (std::isinf(parsed)) {
    value = std::copysign(std::numeric_limits<Real>::max(), parsed);
    return false;
  }
  value = parsed;
  return true;
}

// The common case first: a token that from_chars takes whole and in range. Both it and
// strtof / strtod round the decimal value correctly, so they give the same bits; any
// other token (overflow, underflow, text not taken whole) goes to convertToken.
template <typename Real>
bool convertTokenFast(const std::string& token, Real (*convert)(const char*, char**), Real& value) {
  const char* first = token.data();
  const char* last = first + token.size();
  // from_chars takes no plus sign; the token holds at most one sign.
  if (first != last && *first == '+') ++first;
  Real parsed;
  const std::from_chars_result result = std::from_chars(first, last, parsed);
  if (result.ec == std::errc() && result.ptr == last) {
    value = parsed;
    return true;
  }
  return convertToken<Real>(token, convert, value);
}

}  // namespace

TextNumberReader& TextNumberReader::operator>>(float& value) {
  if (failed_) return *this;
  if (!nextToken(true, token_)) {
    failed_ = true;
    value = 0;
  } else if (!convertTokenFast<float>(token_, std::strtof, value)) {
    failed_ = true;
  }
  return *this;
}

TextNumberReader& TextNumberReader::operator>>(double& value) {
  if (failed_) return *this;
  if (!nextToken(true, token_)) {
    failed_ = true;
    value = 0;
  } else if (!convertTokenFast<double>(token_, std::strtod, value)) {
    failed_ = true;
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
  errno = 0;
  const long parsed = std::strtol(token_.c_str(), &end, 10);
  if (end != token_.c_str() + token_.size()) {
    failed_ = true;
    value = 0;
  } else if (errno == ERANGE || parsed > INT_MAX || parsed < INT_MIN) {
    failed_ = true;
    value = parsed > 0 ? INT_MAX : INT_MIN;
  } else {
    value = static_cast<int>(parsed);
  }
  return *this;
}

}  // namespace regdesc
