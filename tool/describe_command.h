// The describing command: descriptors for the regions of one image, by the classic SIFT
// road or by the descriptor named with --descriptor.
#pragma once

#include "tool/command_line.h"

namespace regdesc {

// Runs the job and returns the process exit status.
int runDescribeCommand(const CommandLine& line);

}  // namespace regdesc
