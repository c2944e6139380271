// The batch form of the describing command: `--batch LIST` runs one describing job per
// line of a list file, the jobs side by side on the tool's threads.
#pragma once

#include <string>
#include <vector>

#include <regdesc/tool/command_line.h>
#include <regdesc/tool/describe_command.h>
#include <regdesc/tool/run_context.h>

namespace regdesc {

// What one job of a batch gave: its exit status, the error and warning lines it
// reported (each starting "error: " or "warning: ") and what it read and wrote.
struct JobResult {
  int status = 0;
  std::vector<std::string> messages;
  DescribeOutcome outcome;
};

// One job of a list file: its line number (from 1) and its words.
struct BatchJob {
  int lineNumber;
  std::vector<std::string> words;  // without the program name
};

// The jobs of a list file, in file order: its lines split at white space,
// without blank lines and lines whose first word starts with '#'. False when the file
// cannot be read.
bool readBatchJobs(const std::string& path, std::vector<BatchJob>& jobs);

// Runs the describing job of the words of one list line (the words of a describing run,
// without the program name), quietly and on one thread. Words that do not form a
// describing run give status 1 and one message.
JobResult runBatchJob(const std::vector<std::string>& words, const std::string& programName);

// Runs the jobs of the list file line.batchList on context.threads threads (0: every core
// the process may use) and returns the exit status: 0 when every job succeeded, 1
// otherwise.
//
// A job line holds the words of a describing run, [OPTIONS] ANGLE_MODE IMAGE REGIONS
// OUTPUT, separated by blanks (names cannot contain blanks); blank lines and lines
// whose first word starts with '#' are skipped. Each job writes exactly the files a
// separate run with the same words writes, on one thread (a --threads on a job line is
// accepted and has no effect). Jobs run quietly; the messages of each job are printed on
// the error stream as "line L: " and the message. The console receives the progress
// "\r job K of N" as jobs finish and a last line "S jobs succeeded, F failed".
int runBatchCommand(const CommandLine& line, RunContext& context);

}  // namespace regdesc
