// Many describing jobs in one run: read the list, run the jobs on the thread pool, report
// each failure with its line number and count the outcomes.
#include <regdesc/tool/batch_command.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/describe_command.h>

namespace regdesc {

namespace {

struct BatchJob {
  int lineNumber;                  // counted from 1
  std::vector<std::string> words;  // the job's words, without the program name
};

// The jobs of a list file: its lines split at blanks, skipping blank lines and comments.
// False when the file cannot be read.
bool readJobs(const std::string& path, std::vector<BatchJob>& jobs) {
  std::ifstream input(path);
  if (!input) return false;
  std::string text;
  for (int lineNumber = 1; std::getline(input, text); ++lineNumber) {
    std::istringstream words(text);
    BatchJob job{lineNumber, {}};
    for (std::string word; words >> word;) job.words.push_back(word);
    if (job.words.empty() || job.words[0][0] == '#') continue;
    jobs.push_back(std::move(job));
  }
  return !input.bad();
}

// The last line a job wrote, without the progress text a carriage return overwrote.
std::string lastLine(const std::string& console) {
  std::size_t end = console.size();
  while (end > 0 && console[end - 1] == '\n') --end;
  const std::size_t lineStart = console.rfind('\n', end == 0 ? 0 : end - 1);
  std::string line = console.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                    end - (lineStart == std::string::npos ? 0 : lineStart + 1));
  const std::size_t carriage = line.rfind('\r');
  return carriage == std::string::npos ? line : line.substr(carriage + 1);
}

// Runs one job; an empty text on success, its one-line message otherwise.
std::string runJob(const BatchJob& job, const std::string& programName) {
  std::vector<std::string> words = job.words;
  words.insert(words.begin(), programName);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  CommandLine jobLine;
  std::string error;
  if (!parseCommandLine(static_cast<int>(argv.size()), argv.data(), jobLine, error)) {
    return "error: " + (error.empty() ? std::string("expected ANGLE_MODE IMAGE REGIONS OUTPUT") : error);
  }
  if (jobLine.command != Command::describe) return "error: a job line describes the regions of an image";
  if (!jobLine.batchList.empty()) return "error: --batch cannot appear in a batch list";
  // The image reader announces a missing file on standard output itself; a batch keeps
  // its standard output to the progress, so a missing image is caught here.
  if (!std::ifstream(jobLine.image)) return "error: cannot read image " + jobLine.image;
  jobLine.threads = 1;  // the jobs themselves share the threads
  // A job starts from the state of a fresh process, whatever ran before it here.
  resetPatchMask();
  std::ostringstream console;
  if (runDescribeCommand(jobLine, console, console) == 0) return std::string();
  const std::string message = lastLine(console.str());
  return message.empty() ? "error: the job failed" : message;
}

}  // namespace

int runBatchCommand(const CommandLine& line, std::ostream& out, std::ostream& err) {
  std::vector<BatchJob> jobs;
  if (!readJobs(line.batchList, jobs)) {
    err << "error: cannot read batch list " << line.batchList << std::endl;
    return 1;
  }
  std::mutex reporting;
  std::size_t finished = 0, failed = 0;
  const std::string total = std::to_string(jobs.size());
  runParallelTasks(resolveThreads(line.threads), jobs.size(), [&](std::size_t k) {
    const std::string message = runJob(jobs[k], line.programName);
    std::lock_guard<std::mutex> lock(reporting);
    ++finished;
    if (!message.empty()) {
      ++failed;
      err << "line " + std::to_string(jobs[k].lineNumber) + ": " + message + "\n" << std::flush;
    }
    out << "\r job " + std::to_string(finished) + " of " + total << std::flush;
  });
  if (!jobs.empty()) out << "\n";
  out << jobs.size() - failed << " jobs succeeded, " << failed << " failed" << std::endl;
  return failed == 0 ? 0 : 1;
}

}  // namespace regdesc
