// The edges command: contour-segment descriptors of an image's Canny edges, written like
// the describing command's output (OUTPUT and OUTPUT.angle), and optionally the edge
// image as a PNG.
#pragma once

#include <regdesc/tool/command_line.h>

namespace regdesc {

// Runs the job and returns the process exit status: 0 on success (also when the image
// has no strong edge: "96\n0\n" and an empty angle file), 1 when the image cannot be
// read or is too large, or an output file cannot be written (then none is written).
int runEdgesCommand(const CommandLine& line);

}  // namespace regdesc
