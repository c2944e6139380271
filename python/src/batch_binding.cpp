// The jobs of the command line's batch lists, one at a time: the list reader and one job
// run by the code `regdesc --batch` runs it with, without the GIL, so that a scheduler
// (threads, processes, a cluster) can spread the lines of a list and get the same files.
#include <pybind11/stl.h>

#include <regdesc/tool/batch_command.h>

#include "bindings.h"

namespace regdesc::python {

namespace {

// (line number, words) per job of a list file; OSError "cannot read batch list PATH"
// when it cannot be read.
py::list batchJobs(const std::string& path) {
  std::vector<BatchJob> jobs;
  bool read;
  {
    py::gil_scoped_release unlocked;
    read = readBatchJobs(path, jobs);
  }
  if (!read) raiseOSError("cannot read batch list " + path);
  py::list entries;
  for (const BatchJob& job : jobs)
    entries.append(py::make_tuple(job.lineNumber, py::tuple(py::cast(job.words))));
  return entries;
}

// (status, messages, files, regions, descriptors) of one job: its words are those of a
// list line, programName the name its messages would give the tool.
py::tuple runJob(const std::vector<std::string>& words, const std::string& programName) {
  JobResult result;
  {
    py::gil_scoped_release unlocked;
    result = runBatchJob(words, programName);
  }
  return py::make_tuple(result.status, py::tuple(py::cast(result.messages)),
                        py::tuple(py::cast(result.outcome.files)), result.outcome.regions,
                        result.outcome.descriptors);
}

}  // namespace

void bindBatch(py::module_& module) {
  module.def("batch_jobs", &batchJobs, py::arg("path"));
  module.def("run_batch_job", &runJob, py::arg("words"), py::arg("program_name"));
}

}  // namespace regdesc::python
