// Many describing jobs in one run: read the list, run the jobs on the thread pool, report
// each job's messages with its line number and count the outcomes.
#include <regdesc/tool/batch_command.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/describe_command.h>

namespace regdesc {

bool readBatchJobs(const std::string& path, std::vector<BatchJob>& jobs) {
  std::ifstream input(path);
  if (!input) return false;
  std::string text;
  // The counter advances in the loop header, so lines skipped by continue still count: a comment,
  // a blank line and then a job give that job lineNumber 3.
  for (int lineNumber = 1; std::getline(input, text); ++lineNumber) {
    std::istringstream words(text);
    BatchJob job{lineNumber, {}};
    for (std::string word; words >> word;) job.words.push_back(word);
    // The empty test must come first, since words[0] exists only after it; a word read by >> has
    // at least one character.
    if (job.words.empty() || job.words[0][0] == '#') continue;
    jobs.push_back(std::move(job));
  }
  // Reaching the end of the list sets eof and fail, so only bad marks a real read error.
  return !input.bad();
}

JobResult runBatchJob(const std::vector<std::string>& words, const std::string& programName) {
  JobResult result;
  CommandLine jobLine;
  std::string error;
  if (!parseCommandWords(words, programName, jobLine, error)) {
    result.status = 1;
    // The parser can refuse the words without giving a reason; the usage text then stands in.
    result.messages.push_back(
        "error: " + (error.empty() ? std::string("expected ANGLE_MODE IMAGE REGIONS OUTPUT") : error));
    return result;
  }
  // Tested before the general check below so that a nested list gets its own message.
  if (jobLine.command == Command::batch) {
    result.status = 1;
    result.messages.push_back("error: --batch cannot appear in a batch list");
    return result;
  }
  if (jobLine.command != Command::describe) {
    result.status = 1;
    result.messages.push_back("error: a job line describes the regions of an image");
    return result;
  }
  // A job starts from the state of a fresh process, whatever ran before it here.
  resetPatchMask();
  RunContext context = runContextOf(jobLine, nullptr, nullptr);
  // Set after the context is built, so it overrides the job line's own option: --threads 3 still
  // runs on one.
  context.threads = 1;  // the jobs themselves share the threads
  result.status = runDescribeCommand(jobLine, context, nullptr, &result.outcome);
  result.messages = std::move(context.messages);
  return result;
}

int runBatchCommand(const CommandLine& line, RunContext& context) {
  std::vector<BatchJob> jobs;
  if (!readBatchJobs(line.batchList, jobs)) return context.error("cannot read batch list " + line.batchList);
  // Guards the two counters, context.messages and both output streams, which all workers share.
  std::mutex reporting;
  std::size_t finished = 0, failed = 0;
  const std::string total = std::to_string(jobs.size());
  std::ostream& progress = context.progress();
  runParallelTasks(resolveThreads(context.threads), jobs.size(), [&](std::size_t k) {
    // The job runs before the lock is taken, so jobs overlap and only their reporting is
    // serialized.
    const JobResult result = runBatchJob(jobs[k].words, line.programName);
    std::lock_guard<std::mutex> lock(reporting);
    // Counted and printed under one lock, so K rises by one each time even when jobs finish out of
    // list order.
    ++finished;
    if (result.status != 0) ++failed;
    const std::string prefix = "line " + std::to_string(jobs[k].lineNumber) + ": ";
    for (const std::string& message : result.messages) {
      context.messages.push_back(prefix + message);
      if (context.err != nullptr) *context.err << prefix + message + "\n" << std::flush;
    }
    progress << "\r job " + std::to_string(finished) + " of " + total << std::flush;
  });
  if (!jobs.empty()) progress << "\n";
  // With 9 jobs and 5 failures this prints 4 succeeded, 5 failed, and the status is 1; an empty
  // list gives 0 and 0 with status 0.
  context.console() << jobs.size() - failed << " jobs succeeded, " << failed << " failed" << std::endl;
  return failed == 0 ? 0 : 1;
}

}  // namespace regdesc
