// Reads white-space separated numbers from text in memory exactly as an input stream's
// operator>> reads them: the same text is accepted, the same values result (the number
// is converted by strtof, strtod or strtol, as the stream does), and the same inputs
// fail. It skips the stream's per-number overhead, which dominates reading large region
// files.
#pragma once

#include <cstddef>
#include <string>

namespace regdesc {

class TextNumberReader {
 public:
  explicit TextNumberReader(std::string text) : text_(std::move(text)) {}

  // The whole content of a file; false when it cannot be opened or read, or is not a
  // regular file.
  static bool loadFile(const char* path, std::string& text);

  // Each reads the next number. After a failure every further read fails, like a stream
  // whose failbit is set.
  TextNumberReader& operator>>(float& value);
  TextNumberReader& operator>>(double& value);
  TextNumberReader& operator>>(int& value);

  explicit operator bool() const { return !failed_; }
  // The last read reached the end of the text.
  bool eof() const { return eof_; }
  // Neither failed nor at the end.
  bool good() const { return !failed_ && !eof_; }

 private:
  // Skips blanks and takes the longest prefix a stream would take for a number
  // (fraction and exponent only for floating-point numbers). False when no
  // character qualifies.
  bool nextToken(bool floatingPoint, std::string& token);

  std::string text_;
  std::size_t position_ = 0;
  bool failed_ = false;
  bool eof_ = false;
  std::string token_;
};

}  // namespace regdesc
