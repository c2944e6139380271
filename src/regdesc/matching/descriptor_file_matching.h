// Matching two descriptor files: both are read (side by side when there are threads for
// it) and matched. The library contract of a command that matches files; writing the
// result is the caller's (formatMatches gives the text).
#pragma once

#include <string>
#include <vector>

#include <regdesc/matching/descriptor_matching.h>

namespace regdesc {

// Reads path1 and path2 with readDescriptorSet and matches them with matchDescriptors
// (options.threads workers for both steps). Returns false, matches empty, with the
// one-line message of the step that failed (a file's message names that file; when
// both files fail, the first file's message).
bool matchDescriptorFiles(const char* path1, const char* path2, const MatchOptions& options,
                          std::vector<DescriptorMatch>& matches, std::string& message);

}  // namespace regdesc
