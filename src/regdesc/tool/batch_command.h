// The batch form of the describing command: `--batch LIST` runs one describing job per
// line of a list file, the jobs side by side on the tool's threads.
#pragma once

#include <iostream>

#include <regdesc/tool/command_line.h>

namespace regdesc {

// Runs the jobs of the list file line.batchList on line.threads threads (0: every core
// the process may use) and returns the exit status: 0 when every job succeeded, 1
// otherwise.
//
// A job line holds the words of a describing run, [OPTIONS] ANGLE_MODE IMAGE REGIONS
// OUTPUT, separated by blanks (names cannot contain blanks); blank lines and lines
// whose first word starts with '#' are skipped. Each job writes exactly the files a
// separate run with the same words writes, on one thread (a --threads on a job line is
// accepted and has no effect). Jobs run quietly: their console text is kept apart, and
// a failed job's last line is printed to err as "line L: " and that line. out receives
// the progress "\r job K of N" as jobs finish and a last line
// "S jobs succeeded, F failed". Messages the image reader writes itself about a file it
// cannot decode still reach standard error directly, ahead of the job's line.
int runBatchCommand(const CommandLine& line, std::ostream& out = std::cout,
                    std::ostream& err = std::cerr);

}  // namespace regdesc
