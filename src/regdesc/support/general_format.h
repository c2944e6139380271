// Numbers in the library's text formats: default general formatting, at most 6
// significant digits, fixed or exponent notation whichever is shorter (as printf's
// "%g" and an untouched iostream write them). Built on std::to_chars: no locale, no
// stream state, several times faster than iostream formatting.
#pragma once

#include <charconv>
#include <cmath>

namespace regdesc {

// Room that one formatted number can take (e.g. "-1.17549e-38", "-2147483648").
constexpr int general_format_max_chars = 16;

// Writes value at out (at least general_format_max_chars free) and returns the end.
// Integral values of small magnitude take a fast path with the same result.
inline char* formatGeneral(char* out, double value) {
  if (value >= 0 && !std::signbit(value) && value < 1e6 && value == static_cast<double>(static_cast<int>(value))) {
    return std::to_chars(out, out + general_format_max_chars, static_cast<int>(value)).ptr;
  }
  return std::to_chars(out, out + general_format_max_chars, value, std::chars_format::general, 6)
      .ptr;
}

inline char* formatGeneral(char* out, float value) {
  return formatGeneral(out, static_cast<double>(value));
}

}  // namespace regdesc
