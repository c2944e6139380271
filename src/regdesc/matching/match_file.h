// The matches file: a line with the match count, then one match per line,
// "index1 index2 distance second_distance", indices from 0 and distances in default
// general formatting (6 significant digits). A second distance of -1 means that set 2
// held a single descriptor.
#pragma once

#include <string>
#include <vector>

#include <regdesc/matching/descriptor_matching.h>

namespace regdesc {

// The whole file's text, for the caller to write (atomically, when it needs to).
std::string formatMatches(const std::vector<DescriptorMatch>& matches);

// Reads a matches file: the count, then per match two whole, non-negative indices and two
// numbers, read as white-space separated numbers (line structure is not checked).
// Numbers after the last counted match are ignored. False, matches empty, with a
// one-line message naming the file when it cannot be opened, holds no count, ends early,
// or an index is negative or fractional. parseMatches reads the text of a file called
// name.
bool readMatchFile(const char* path, std::vector<DescriptorMatch>& matches, std::string& message);
bool parseMatches(std::string text, const std::string& name, std::vector<DescriptorMatch>& matches,
                  std::string& message);

}  // namespace regdesc
