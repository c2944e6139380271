// The verify command: the geometry that explains the matches of two descriptor files, and
// the matches that agree with it.
#pragma once

#include <string>
#include <vector>

#include <regdesc/verification/verify_matches.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Verifies the matches line.matches between line.regions (DESC1) and line.regions2
// (DESC2) under line.verify, and writes the inliers to line.inliers (the matches file
// format) and the model to line.inliers + ".model" (three lines of three numbers), both
// or neither. Prints "N inliers of M matches". Returns the exit status: 0 on success, 1
// when a file cannot be read or written, or no model is found (too few matches, a
// degenerate set, too little support); nothing is written then.
int runVerifyCommand(const CommandLine& line, RunContext& context);

// The files of a verification: the inliers to inliersPath, the model beside them (to
// inliersPath + ".model", or nowhere when inliersPath is "-"), then the count line.
// Shared with match --verify. Returns the exit status.
int publishVerification(const std::string& inliersPath, const std::vector<DescriptorMatch>& matches,
                        const std::vector<DescriptorMatch>& inliers, const VerifyResult& result,
                        RunContext& context);

}  // namespace regdesc
