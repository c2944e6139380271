// The describing command: descriptors for the regions of one image, by the classic SIFT
// road or by the descriptor named with --descriptor, written to OUTPUT and its angle file.
#pragma once

#include <regdesc/describing/describe_regions.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// Runs the job and returns the exit status: 0 on success, 1 when the region file or the
// image cannot be read or an output file cannot be written (then none is written).
// Regions that cannot be described are warned about (and keep a line of zeros). timings,
// when given, receives the processor time of each stage of the classic road.
int runDescribeCommand(const CommandLine& line, RunContext& context,
                       StageTimings* timings = nullptr);

}  // namespace regdesc
