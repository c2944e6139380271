// The colour road of the describing command: colour SIFT, colour histograms or colour
// LBP features computed on the image in colour (a grey image becomes three equal
// planes), written with each region's own ellipse.
#pragma once

#include <ostream>
#include <string>

#include <regdesc/tool/command_line.h>

namespace regdesc {

// True for the --descriptor names this road serves.
bool isColorDescriptor(const std::string& name);

// Runs the job and returns the process exit status, as the classic road does: 0 on
// success, 1 when the region file or the image cannot be read or an output file cannot
// be written.
int runColorCommand(const CommandLine& line, std::ostream& out, std::ostream& err);

}  // namespace regdesc
