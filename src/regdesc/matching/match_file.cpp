// Text of the matches file.
#include <regdesc/matching/match_file.h>

#include <charconv>

#include <regdesc/support/general_format.h>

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

}  // namespace regdesc
