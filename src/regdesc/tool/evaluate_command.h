// The evaluate command: the standard evaluation of two views' regions (and descriptors)
// under a known homography, written as summary.json, curves.csv and curves.png.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Evaluates REGIONS1 of IMAGE1 against REGIONS2 of IMAGE2 (the images give their sizes)
// under the homography of line.homography, with the descriptors of the two descriptor
// files when given. Writes into line.outFolder (made when missing): summary.json and
// curves.csv, and curves.png with descriptors; all together or none. Prints the
// repeatability (and the matching score). Returns the exit status.
int runEvaluateCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
