// The describing command: descriptors for the regions of one image, by the classic SIFT
// road or by the descriptor named with --descriptor.
#pragma once

#include <iostream>

#include <regdesc/tool/command_line.h>

namespace regdesc {

// Runs the job and returns the process exit status. A road writes its console text to
// out and its error lines to err, never to std::cout or std::cerr directly, so that the
// jobs of a batch can run side by side with their text kept apart.
int runDescribeCommand(const CommandLine& line, std::ostream& out = std::cout,
                       std::ostream& err = std::cerr);

}  // namespace regdesc
