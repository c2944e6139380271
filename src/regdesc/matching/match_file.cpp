// Text of the matches file.
#include <regdesc/matching/match_file.h>

#include <charconv>
#include <cmath>

#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

#include <cmath>

#include <regdesc/support/general_format.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

// Room for one line: two indices, two numbers, three spaces and the newline.
constexpr int index_max_chars = 20;
// Each index may take 20 digits, as many as the largest 64-bit value, 18446744073709551615, has.
constexpr int line_max_chars = 2 * index_max_chars + 2 * general_format_max_chars + 4;

}  // namespace

// Each line is built in a stack buffer with out as the write position, then appended as a whole.
// No terminating zero is written, so the pair line, out marks what counts.
std::string formatMatches(const std::vector<DescriptorMatch>& matches) {
  std::string text = std::to_string(matches.size()) + "\n";
  // 24 characters a match is only an estimate; longer lines make the string grow again.
  text.reserve(text.size() + matches.size() * 24);
  char line[line_max_chars];
  for (const DescriptorMatch& match : matches) {
    char* out = std::to_chars(line, line + index_max_chars, match.index1).ptr;
    *out++ = ' ';
    out = std::to_chars(out, out + index_max_chars, match.index2).ptr;
    *out++ = ' ';
    out = formatGeneral(out, match.distance);
    *out++ = ' ';
    out = formatGeneral(out, match.secondDistance);
    *out++ = '\n';
    text.append(line, out);
  }
  return text;
}

bool parseMatches(std::string text, const std::string& name, std::vector<DescriptorMatch>& matches,
                  std::string& message) {
  // Cleared first, so every failing return leaves matches empty; result is moved in only after the
  // last match has passed.
  matches.clear();
  TextNumberReader input(std::move(text));
  int count = 0;
  if (!(input >> count) || count < 0) {
    message = "not a matches file (no count): " + name;
    return false;
  }
  std::vector<DescriptorMatch> result;
  result.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    // Read as double so that -1 or 1.5 arrives with its value and gets the bad-index message
    // below.
    double index1 = 0, index2 = 0;
    DescriptorMatch match;
    if (!(input >> index1 >> index2 >> match.distance >> match.secondDistance)) {
      message = "matches file ends before its " + std::to_string(count) + " matches: " + name;
      return false;
    }
    // Indices are whole numbers an index can hold (below 2^53, exact in double).
    constexpr double max_index = 9007199254740992.0;
    // Written as a negated conjunction so that NaN, which fails every comparison, is refused too.
    // It must stand before the casts, which are undefined for negative or too large values.
    if (!(index1 >= 0 && index2 >= 0 && index1 < max_index && index2 < max_index) ||
        std::floor(index1) != index1 || std::floor(index2) != index2) {
      message = "matches file has a bad index in match " + std::to_string(k + 1) + ": " + name;
      return false;
    }
    match.index1 = static_cast<std::size_t>(index1);
    match.index2 = static_cast<std::size_t>(index2);
    result.push_back(match);
  }
  matches = std::move(result);
  return true;
}

bool readMatchFile(const char* path, std::vector<DescriptorMatch>& matches, std::string& message) {
  // parseMatches clears as well, but is not reached when the file cannot be opened.
  matches.clear();
  std::string text;
  if (!isRegularFile(path) || !TextNumberReader::loadFile(path, text)) {
    message = std::string("cannot open matches file ") + path;
    return false;
  }
  return parseMatches(std::move(text), path, matches, message);
}

}  // namespace regdesc
