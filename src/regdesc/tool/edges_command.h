// The edges command: contour-segment descriptors of an image's Canny edges, written like
// the describing command's output (OUTPUT and its angle file), and optionally the edge
// image as a PNG.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Runs the job and returns the exit status: 0 on success (also when the image has no
// strong edge: "96\n0\n" and an empty angle file), 1 when the image cannot be read or
// is too large, or an output file cannot be written (then none is written).
int runEdgesCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
