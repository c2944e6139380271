// Descriptor files read into a matrix, then matched against themselves: every record's
// nearest neighbour is at distance 0, at its own index or an earlier duplicate's, and
// the matches file text has one line per record after the count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/matching/descriptor_set.h>
#include <regdesc/matching/match_file.h>
#include "fuzz_support.h"

namespace {

// Sets beyond this many values are only read: matching them against themselves would
// spend the fuzzer's time in the search rather than in the reader.
constexpr std::size_t max_matched_values = 1 << 14;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using regdesc::fuzz::require;
  const std::string path = regdesc::fuzz::writeScratchFile("descriptors.txt", data, size);
  regdesc::DescriptorSet set;
  std::string message;
  if (!regdesc::readDescriptorSet(path.c_str(), set, message)) {
    require(set.count() == 0 && set.values.empty(), "a failed read left records");
    require(!message.empty() && message.find('\n') == std::string::npos, "not a one-line message");
    return 0;
  }
  const std::size_t cells = set.count() * static_cast<std::size_t>(set.length);
  require(set.values.size() == cells, "values disagree with the count");
  require(set.byteValued ? set.bytes.size() == cells : set.bytes.empty(), "byte form disagrees");
  if (set.length <= 0 || cells > max_matched_values) return 0;

  regdesc::MatchOptions options;
  options.mutual = (size & 1) != 0;
  options.threads = 1 + static_cast<int>(size % 3);
  std::vector<regdesc::DescriptorMatch> matches;
  if (!regdesc::matchDescriptors(set, set, options, matches, message)) {
    // Only float values too large for float distances are refused here.
    require(!set.byteValued, "byte sets always match");
    return 0;
  }
  // Mutual matching keeps exactly the records without an earlier duplicate; plain
  // matching keeps every record.
  require(options.mutual ? matches.size() <= set.count() : matches.size() == set.count(), "match count");
  for (const regdesc::DescriptorMatch& match : matches) {
    require(match.distance == 0, "a record is not at distance 0 from itself");
    require(match.index2 <= match.index1, "nearest is not the lowest duplicate");
    require(!options.mutual || match.index2 == match.index1, "a mutual match left its duplicate");
    require(match.secondDistance >= 0 || (set.count() == 1 && match.secondDistance == -1),
            "second distance");
  }
  const std::string text = regdesc::formatMatches(matches);
  require(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == matches.size() + 1,
          "matches text lines");
  return 0;
}
