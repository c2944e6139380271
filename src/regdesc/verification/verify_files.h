// Verification of matches stored in files: the library contract of the commands that
// verify. Each descriptor file's angle file (its name followed by ".angle") is read when
// it exists; with both, matches carry local affine maps.
#pragma once

#include <string>
#include <vector>

#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/verification/verify_matches.h>

namespace regdesc {

// The inlier matches of result, in the order of matches.
std::vector<DescriptorMatch> inlierMatches(const std::vector<DescriptorMatch>& matches, const VerifyResult& result);

// Reads the descriptor files desc1 and desc2 (their regions), their angle files when
// present and the matches file, and verifies the matches. inliers receives the matches
// that agree with the model. False with the one-line message of the step that failed
// (naming its file), or of verifyMatches.
bool verifyMatchFiles(const char* desc1, const char* desc2, const char* matchesPath, const VerifyOptions& options,
                      std::vector<DescriptorMatch>& matches, std::vector<DescriptorMatch>& inliers,
                      VerifyResult& result, std::string& message);

// Matches desc1 against desc2 (as matchDescriptorFiles does) and verifies the matches.
// The distances are taken as the matches file writes them (6 significant digits), so the
// result equals matching, writing the file and verifying it.
bool matchAndVerifyFiles(const char* desc1, const char* desc2, const MatchOptions& matchOptions,
                         const VerifyOptions& options, std::vector<DescriptorMatch>& matches,
                         std::vector<DescriptorMatch>& inliers, VerifyResult& result, std::string& message);

}  // namespace regdesc
