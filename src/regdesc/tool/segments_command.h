// The segments command: feature records made from the colour regions of one image,
// without a region file.
#pragma once

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Segments line.image with the threshold and minimum size of line, describes every
// region at full and half resolution and writes line.output (common text format, each
// record with its own ellipse) and its angle file, and the region picture when
// line.labelsPicture is set; all files appear together or not at all. Returns the exit
// status: 0 on success, 1 when the image cannot be read or is too large, or a file
// cannot be written.
int runSegmentsCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
