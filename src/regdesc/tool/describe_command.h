// The describing command: descriptors for the regions of one image, by the classic SIFT
// road or by the descriptor named with --descriptor, written to OUTPUT and its angle file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// What a describing run did: the regions it read (or detected), the descriptor lines
// it wrote, and the files it wrote, in order: OUTPUT ("-" for standard output), then
// the angle file when there is one, then the MSER file of --mser-file. Counts are filled as far as the run got; files only
// when they were written.
struct DescribeOutcome {
  std::size_t regions = 0;
  std::size_t descriptors = 0;
  std::vector<std::string> files;
};

// Runs the job and returns the exit status: 0 on success, 1 when the region file or the
// image cannot be read or an output file cannot be written (then none is written).
// Regions that cannot be described are warned about (and keep a line of zeros). timings,
// when given, receives the processor time of each stage of the classic road; outcome,
// when given, what the run read and wrote.
int runDescribeCommand(const CommandLine& line, RunContext& context,
                       StageTimings* timings = nullptr, DescribeOutcome* outcome = nullptr);

}  // namespace regdesc
