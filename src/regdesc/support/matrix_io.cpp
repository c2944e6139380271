// Matrix text formats: the bracketed console form, the five file formats written by
// write, and the reader that recognises them (with or without a header line).
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>

#include <regdesc/support/matrix.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

const char* const invalid_matrix_file = "format de fichier de matrice invalide";
const char* const invalid_write_format = "format d'ecriture de matrice invalide";
constexpr int last_write_format = 4;  // formats 0 to 4
// The message of create for a negative count, met by a header such as "[ -1 2 ]".
const char* const negative_matrix_size =
    "allocation matrice (les nombres de lignes et colonnes doivent etre positifs)";
constexpr std::size_t kept_token_length = 32;  // longer tokens are never header integers

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The shape of one text line: its number of blank-separated tokens and the text of its
// first two tokens (cut at kept_token_length characters). Reads up to and including the
// newline, however long the line is.
struct LineShape {
  int tokens = 0;
  std::string firstTokens[2];
};

LineShape scanLine(std::istream& input) {
  LineShape shape;
  bool inToken = false;
  for (int c = input.get(); c != std::char_traits<char>::eof() && c != '\n'; c = input.get()) {
    if (isBlank(c)) {
      inToken = false;
      continue;
    }
    if (!inToken) {
      inToken = true;
      if (shape.tokens < std::numeric_limits<int>::max()) shape.tokens++;
    }
    if (shape.tokens <= 2) {
      std::string& token = shape.firstTokens[shape.tokens - 1];
      if (token.size() <= kept_token_length) token += static_cast<char>(c);
    }
  }
  return shape;
}

// True when token is an optional sign followed by decimal digits that fit an int.
bool parseInteger(const std::string& token, int& value) {
  if (token.empty() || token.size() > kept_token_length) return false;
  std::size_t start = (token[0] == '+' || token[0] == '-') ? 1 : 0;
  if (start == token.size()) return false;
  for (std::size_t k = start; k < token.size(); k++)
    if (token[k] < '0' || token[k] > '9') return false;
  const long long parsed = std::strtoll(token.c_str(), nullptr, 10);
  if (parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(parsed);
  return true;
}

// Whether the rest of a seekable stream can hold rows * cols numbers: each needs one
// character and all but the last a separator. Streams that can't seek are trusted.
bool couldHold(std::istream& input, int rows, int cols) {
  if (rows <= 0 || cols <= 0) return true;
  const std::streampos here = input.tellg();
  if (here == std::streampos(-1)) return true;
  input.seekg(0, std::ios::end);
  const std::streampos end = input.tellg();
  input.seekg(here);
  if (end == std::streampos(-1)) return true;
  const unsigned long long remaining = static_cast<unsigned long long>(end - here);
  const unsigned long long needed =
      2ULL * static_cast<unsigned long long>(rows) * static_cast<unsigned long long>(cols) - 1;
  return needed <= remaining;
}

// Reads one row of m, enclosed in "(" and ")" when it starts with "(". False when a
// number is missing.
bool readRow(std::istream& input, Matrix& m, int i) {
  input >> std::ws;
  const bool bracketed = input.peek() == '(';
  if (bracketed) input.get();
  for (int j = 1; j <= m.cols(); j++) {
    double value;
    if (!(input >> value)) return false;
    m(i, j) = value;
  }
  if (bracketed) {
    char close;
    input >> close;
  }
  return true;
}

// The rows after an opening "(", then the closing character.
bool readBracketedRows(std::istream& input, Matrix& m) {
  for (int i = 1; i <= m.rows(); i++)
    if (!readRow(input, m, i)) return false;
  char close;
  input >> close;
  return true;
}

bool readPlainElements(std::istream& input, Matrix& m) {
  for (int i = 1; i <= m.rows(); i++)
    for (int j = 1; j <= m.cols(); j++) {
      double value;
      if (!(input >> value)) return false;
      m(i, j) = value;
    }
  return true;
}

void writeRows(std::ostream& output, const Matrix& m, const char* separator,
               const char* afterLast) {
  for (int i = 1; i <= m.rows(); i++) {
    for (int j = 1; j <= m.cols(); j++) {
      Matrix::printCoeff(output, m(i, j));
      output << (j < m.cols() ? separator : afterLast);
    }
    output << '\n';
  }
}

}  // namespace

std::ostream& operator<<(std::ostream& output, const Matrix& m) {
  output << "(";
  for (int i = 1; i <= m.rows(); i++) {
    output << (i == 1 ? "( " : " ( ");
    for (int j = 1; j <= m.cols(); j++) {
      if (j > 1) output << "  ";
      output << m(i, j);
    }
    output << " )";
    if (i < m.rows()) output << '\n';
  }
  output << ")" << '\n';
  return output;
}

void Matrix::print(int /*unused*/) const { std::cout << *this; }

void Matrix::printCoeff(std::ostream& output, double x) {
  std::ostringstream text;
  text << x;
  std::string coefficient = text.str();
  if (coefficient.find_first_of(".eE") == std::string::npos) coefficient += '.';
  output << coefficient;
}

void Matrix::write(std::ostream& output, int format) const {
  switch (format) {
    case 0:
      output << "[ " << nRows << " " << nCols << " ]" << '\n' << "(";
      for (int i = 1; i <= nRows; i++) {
        output << (i == 1 ? "( " : " ( ");
        for (int j = 1; j <= nCols; j++) {
          if (j > 1) output << "  ";
          printCoeff(output, (*this)(i, j));
        }
        output << (i < nRows ? " )\n" : " )");
      }
      output << ")" << '\n';
      break;
    case 1:
      output << nRows << " " << nCols << '\n';
      writeRows(output, *this, "  ", "");
      break;
    case 2:
      writeRows(output, *this, "  ", "");
      break;
    case 3:
      output << nRows << '\n';
      writeRows(output, *this, "  ", "");
      break;
    case 4:
      output << nRows << " " << nCols << '\n';
      writeRows(output, *this, ",  ", ", ");
      break;
    default:
      error(invalid_write_format);
  }
}

bool Matrix::tryWrite(std::ostream& output, int format, std::string* message) const {
  if (format < 0 || format > last_write_format)
    return matrix_detail::fail(message, invalid_write_format);
  write(output, format);
  return true;
}

void Matrix::write(const char* fileName, int format) const {
  std::string message;
  if (!tryWrite(fileName, format, &message)) error(message.c_str());
}

// The file is opened (and truncated) before the format is looked at, as the stream
// form would see it.
bool Matrix::tryWrite(const char* fileName, int format, std::string* message) const {
  std::ofstream output(fileName, std::ios::out | std::ios::trunc);
  if (!output) {
    const std::string text =
        std::string("ouverture du fichier '") + fileName + "' en ecriture imposible";
    return matrix_detail::fail(message, text.c_str());
  }
  return tryWrite(output, format, message);
}

void Matrix::read(const char* fileName) {
  std::string message;
  if (!tryRead(fileName, &message)) error(message.c_str());
}

bool Matrix::tryRead(const char* fileName, std::string* message) {
  std::ifstream input;
  if (isRegularFile(fileName)) input.open(fileName);
  if (!input.is_open() || !input) {
    const std::string text =
        std::string("ouverture du fichier '") + fileName + "' en lecture impossible";
    return matrix_detail::fail(message, text.c_str());
  }
  const char* failure = nullptr;
  return tryRead(input, &failure) || matrix_detail::fail(message, failure);
}

// The size comes from a "[ r c ]" header, from a header line ("r c" followed by a line
// of c tokens, or "r" alone), or from the shape of the text: the tokens of the first
// line give the columns (of the second line after a first line of two integers) and the
// non-blank lines the rows. Leading blank lines are
// skipped. Counts that the rest of the text can't hold, a missing number, or a stream
// that can't be re-read for the shape are the error "format de fichier de matrice
// invalide".
void Matrix::read(std::istream& input) {
  const char* message = nullptr;
  if (!tryRead(input, &message)) error(message);
}

bool Matrix::tryRead(std::istream& input, const char** message) {
  const auto fail = [&](const char* text) {
    clear();
    if (message != nullptr) *message = text;
    return false;
  };
  input >> std::ws;
  if (input.peek() == std::char_traits<char>::eof()) {
    clear();
    return true;
  }
  int rows = 0;
  int cols = 0;
  if (input.peek() == '[') {
    input.get();
    char close;
    if (!(input >> rows >> cols >> close)) return fail(invalid_matrix_file);
  } else {
    const std::streampos start = input.tellg();
    if (start == std::streampos(-1)) return fail(invalid_matrix_file);
    const LineShape first = scanLine(input);
    input.clear();
    const std::streampos afterFirst = input.tellg();
    const LineShape second = scanLine(input);
    int headerRows = 0;
    int headerCols = 0;
    bool header = false;
    cols = first.tokens;
    if (first.tokens == 2 && parseInteger(first.firstTokens[0], headerRows) &&
        parseInteger(first.firstTokens[1], headerCols)) {
      // Two integers: a header when the next line has that many tokens; otherwise
      // data, as wide as the next line.
      if (second.tokens == headerCols)
        header = true;
      else
        cols = second.tokens;
    } else if (first.tokens == 1 && parseInteger(first.firstTokens[0], headerRows)) {
      headerCols = second.tokens;
      header = true;
    }
    input.clear();
    if (header) {
      rows = headerRows;
      cols = headerCols;
      input.seekg(afterFirst);
    } else {
      input.seekg(start);
      rows = 0;
      while (input.peek() != std::char_traits<char>::eof()) {
        if (scanLine(input).tokens > 0 && rows < std::numeric_limits<int>::max()) rows++;
      }
      input.clear();
      input.seekg(start);
    }
    if (!input) return fail(invalid_matrix_file);
  }
  if (rows < 0 || cols < 0) return fail(negative_matrix_size);
  if (!couldHold(input, rows, cols)) return fail(invalid_matrix_file);
  create(rows, cols);
  input >> std::ws;
  bool complete;
  if (input.peek() == '(') {
    input.get();
    complete = readBracketedRows(input, *this);
  } else {
    complete = readPlainElements(input, *this);
  }
  if (!complete) return fail(invalid_matrix_file);
  return true;
}

std::istream& operator>>(std::istream& input, Matrix& m) {
  char c;
  if (!(input >> c)) return input;
  if (c == '[') {
    int rows;
    int cols;
    char close;
    if (!(input >> rows >> cols >> close)) return input;
    if (!couldHold(input, rows, cols)) {
      input.setstate(std::ios::failbit);
      return input;
    }
    if (!(input >> c)) return input;
    m.create(rows, cols);
  } else if (!m.isAllocated()) {
    input.putback(c);
    int rows;
    int cols;
    if (!(input >> rows >> cols)) return input;
    if (!couldHold(input, rows, cols)) {
      input.setstate(std::ios::failbit);
      return input;
    }
    if (!(input >> c)) return input;
    m.create(rows, cols);
  }
  if (c == '(') {
    if (!readBracketedRows(input, m)) input.setstate(std::ios::failbit);
  } else {
    input.putback(c);
    if (!readPlainElements(input, m)) input.setstate(std::ios::failbit);
  }
  return input;
}

}  // namespace regdesc
