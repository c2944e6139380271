// Text of the matches file.
#include <regdesc/matching/match_file.h>

#include <charconv>

#include <cmath>

#include <regdesc/support/general_format.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

// Room for one line: two indices, two numbers, three spaces and the newline.
constexpr int index_max_chars = 20;
constexpr int line_max_chars = 2 * index_max_chars + 2 * general_format_max_chars + 4;

}  // namespace

std::string formatMatches(const std::vector<DescriptorMatch>& matches) {
  std::string text = std::to_string(matches.size()) + "\n";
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

bool readMatchFile(const char* path, std::vector<DescriptorMatch>& matches, std::string& error) {
  matches.clear();
  std::string text;
  if (!isRegularFile(path) || !TextNumberReader::loadFile(path, text)) {
    error = "cannot open matches file " + std::string(path);
    return false;
  }
  TextNumberReader input(std::move(text));
  int count = 0;
  if (!(input >> count) || count < 0) {
    error = "not a matches file (no count): " + std::string(path);
    return false;
  }
  std::vector<DescriptorMatch> read;
  for (int k = 0; k < count; ++k) {
    double index1 = 0, index2 = 0;
    DescriptorMatch match;
    if (!(input >> index1 >> index2 >> match.distance >> match.secondDistance) || !(index1 >= 0) ||
        !(index2 >= 0) || index1 != std::floor(index1) || index2 != std::floor(index2)) {
      error = "matches file ends before its " + std::to_string(count) + " matches or holds a bad index: " +
              std::string(path);
      return false;
    }
    match.index1 = static_cast<std::size_t>(index1);
    match.index2 = static_cast<std::size_t>(index2);
    read.push_back(match);
  }
  matches = std::move(read);
  return true;
}

}  // namespace regdesc
