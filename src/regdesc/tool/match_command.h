// The match command: exact nearest neighbours between two descriptor files.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Matches the descriptors of line.regions (DESC1) against line.regions2 (DESC2) and writes
// line.output: the match count, then "index1 index2 distance second_distance" per match.
// Returns the exit status: 0 on success (prints the number of matches), 1 when a file
// cannot be read or written or the descriptors cannot be compared. With line.verifyMatches
// (--verify MODEL) the matches are verified as the verify command does: line.output
// receives the inliers and line.output + ".model" the model, and the count line reads
// "N inliers of M matches"; nothing is written when no model is found.
int runMatchCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
