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

// Reads a matches file. False, with matches empty and a one-line reason naming the
// file, when it cannot be opened, has no count, or ends before its count of matches or
// holds a negative or fractional index.
bool readMatchFile(const char* path, std::vector<DescriptorMatch>& matches, std::string& error);

}  // namespace regdesc
