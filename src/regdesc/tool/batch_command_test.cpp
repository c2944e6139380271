// --batch end to end: the built tool on a list of jobs, each job's files against a
// separate run of the same words.
#include <regdesc/tool/batch_command.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

class BatchTest : public ToolFolderTest {
 protected:
  void SetUp() override {
    FreshFolderTest::SetUp();
    writeDiscImage("image.pgm");
    // Circles of several sizes, one across the border.
    writeText("regions.txt", "1.0\n5\n20 18 0.0123 0 0.0123\n5 5 0.06 0 0.06\n30.7 10.2 0.008 0 0.008\n"
                             "44 3 0.0044 0 0.0044\n24 20 0.02 0.001 0.03\n");
  }
};

// Jobs that succeed, with and without options, among comments, blank lines and jobs
// that fail in each way a job can fail.
const char* const mixed_list =
    "# descriptors of the test image\n"
    "2 image.pgm regions.txt a.txt\n"
    "\n"
    "   \t\n"
    "1 image.pgm regions.txt b.txt\n"
    "0 missing.pgm regions.txt c.txt\n"
    "--threads 3 -1 image.pgm regions.txt d.txt\n"
    "2 image.pgm no_regions.txt e.txt\n"
    "  # an indented comment\n"
    "2 image.pgm regions.txt no/such/dir/f.txt\n"
    "--bogus 2 image.pgm regions.txt g.txt\n"
    "2 image.pgm\n"
    "0 image.pgm regions.txt h.txt\n";

TEST_F(BatchTest, EveryJobWritesTheFilesOfASeparateRun) {
  writeText("jobs.txt", mixed_list);
  struct Single { const char* output; std::vector<std::string> words; };
  const Single singles[] = {{"a.txt", {"2", "image.pgm", "regions.txt", "single.txt"}},
                            {"b.txt", {"1", "image.pgm", "regions.txt", "single.txt"}},
                            {"d.txt", {"-1", "image.pgm", "regions.txt", "single.txt"}},
                            {"h.txt", {"0", "image.pgm", "regions.txt", "single.txt"}}};
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("threads ") + threads);
    const ToolRun batch = run({"--threads", threads, "--batch", "jobs.txt"});
    EXPECT_EQ(batch.status, 1);
    // Progress as jobs finish, then the counts; nothing of the jobs' own text.
    EXPECT_EQ(batch.out, "\r job 1 of 9\r job 2 of 9\r job 3 of 9\r job 4 of 9\r job 5 of 9\r job 6 of 9"
                         "\r job 7 of 9\r job 8 of 9\r job 9 of 9\n4 jobs succeeded, 5 failed\n");
    for (const Single& single : singles) {
      SCOPED_TRACE(single.output);
      ASSERT_EQ(run(single.words).status, 0);
      EXPECT_EQ(readFile(path(single.output)), readFile(path("single.txt")));
      EXPECT_EQ(readFile(path(single.output) + ".angle"), readFile(path("single.txt.angle")));
    }
    for (const char* missing : {"c.txt", "e.txt", "no/such/dir/f.txt", "g.txt"}) {
      EXPECT_FALSE(fileExists(path(missing))) << missing;
    }
    // One line per failed job, with its line number; the order is the order they
    // finished in, so compare them as a set.
    for (const std::string expected :
         {"line 6: error: cannot read image missing.pgm: No such file or directory\n", "line 8: error: cannot open region file no_regions.txt: No such file or directory\n",
          "line 10: error: cannot write no/such/dir/f.txt: No such file or directory\n", "line 11: error: unknown option --bogus\n",
          "line 12: error: expected ANGLE_MODE IMAGE REGIONS OUTPUT\n"}) {
      EXPECT_NE(batch.err.find(expected), std::string::npos) << expected << "in\n" << batch.err;
    }
  }
}

TEST_F(BatchTest, AllJobsSucceedingGiveStatusZero) {
  writeText("jobs.txt", "2 image.pgm regions.txt a.txt\n1 image.pgm regions.txt b.txt");  // no final newline
  const ToolRun batch = run({"--batch", "jobs.txt"});
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(batch.out, "\r job 1 of 2\r job 2 of 2\n2 jobs succeeded, 0 failed\n");
  EXPECT_EQ(batch.err, "");
  EXPECT_TRUE(fileExists(path("b.txt.angle")));
}

// Region-pipeline and colour jobs beside classic ones: every job writes the files of a
// separate run (whatever ran before or beside it) and the batch stays quiet.
TEST_F(BatchTest, DescriptorJobsBesideClassicJobsWriteTheFilesOfSeparateRuns) {
  const std::vector<std::vector<std::string>> jobs = {
      {"--descriptor", "sift", "2", "image.pgm", "regions.txt"},
      {"2", "image.pgm", "regions.txt"},
      {"--descriptor", "jet", "--factor", "2", "0", "image.pgm", "regions.txt"},
      {"--descriptor", "color-hist", "1", "image.pgm", "regions.txt"},
      {"1", "image.pgm", "regions.txt"},
      {"--descriptor", "spin", "1", "image.pgm", "regions.txt"},
      {"--descriptor", "clbp", "2", "image.pgm", "regions.txt"},
  };
  std::string list;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    for (const std::string& word : jobs[k]) list += word + " ";
    list += "job" + std::to_string(k) + ".txt\n";
  }
  writeText("jobs.txt", list);
  const ToolRun batch = run({"--threads", "2", "--batch", "jobs.txt"});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(batch.out, "\r job 1 of 7\r job 2 of 7\r job 3 of 7\r job 4 of 7\r job 5 of 7\r job 6 of 7"
                       "\r job 7 of 7\n7 jobs succeeded, 0 failed\n");
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    SCOPED_TRACE(k);
    std::vector<std::string> words = jobs[k];
    words.push_back("single.txt");
    ASSERT_EQ(run(words).status, 0);
    EXPECT_EQ(readFile(path("job" + std::to_string(k) + ".txt")), readFile(path("single.txt")));
    EXPECT_EQ(readFile(path("job" + std::to_string(k) + ".txt.angle")),
              readFile(path("single.txt.angle")));
  }
}

TEST_F(BatchTest, ListWithoutJobsAndMissingList) {
  writeText("jobs.txt", "# nothing yet\n\n");
  const ToolRun empty = run({"--batch", "jobs.txt"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "0 jobs succeeded, 0 failed\n");
  const ToolRun missing = run({"--batch", "none.txt"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "error: cannot read batch list none.txt\n");
}

TEST_F(BatchTest, NestedBatchIsAFailedJob) {
  writeText("inner.txt", "2 image.pgm regions.txt a.txt\n");
  writeText("jobs.txt", "--batch inner.txt\n");
  const ToolRun batch = run({"--batch", "jobs.txt"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err, "line 1: error: --batch cannot appear in a batch list\n");
  EXPECT_FALSE(fileExists(path("a.txt")));
}

// The list reader the Python module shares: line numbers count every line, comments
// and blank lines are left out, any white space separates words (a CR of a CRLF list
// included).
TEST_F(BatchTest, ReadBatchJobsKeepsLineNumbersAndWords) {
  writeText("jobs.txt",
            "# header\r\n2 a.pgm\tr.txt  o.txt\r\n\r\n  #x 1 b c d\n--descriptor sift 0 b.pgm r.txt p.txt");
  std::vector<BatchJob> jobs;
  ASSERT_TRUE(readBatchJobs(path("jobs.txt"), jobs));
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].lineNumber, 2);
  EXPECT_EQ(jobs[0].words, (std::vector<std::string>{"2", "a.pgm", "r.txt", "o.txt"}));
  EXPECT_EQ(jobs[1].lineNumber, 5);
  EXPECT_EQ(jobs[1].words,
            (std::vector<std::string>{"--descriptor", "sift", "0", "b.pgm", "r.txt", "p.txt"}));
  EXPECT_FALSE(readBatchJobs(path("missing.txt"), jobs));
}

// runBatchJob reports what a job read and wrote: the counts as far as it got, the files
// only when they were written.
TEST_F(BatchTest, RunBatchJobReportsCountsAndFiles) {
  const std::string image = path("image.pgm"), regions = path("regions.txt");
  const struct {
    const char* name;
    std::vector<std::string> words;
    int status;
    std::size_t regions, descriptors;
    std::vector<std::string> files;
    std::vector<std::string> messages;
  } cases[] = {
      {"upright", {"0", image, regions, path("a.txt")}, 0, 5, 5, {path("a.txt"), path("a.txt.angle")}, {}},
      {"angles_named",
       {"--angles", path("b.ang"), "0", image, regions, path("b.txt")}, 0, 5, 5,
       {path("b.txt"), path("b.ang")}, {}},
      {"missing_image", {"0", path("none.pgm"), regions, path("c.txt")}, 1, 5, 0, {},
       {"error: cannot read image " + path("none.pgm") + ": No such file or directory"}},
      // An output that cannot be written is found before any work.
      {"unwritable", {"0", image, regions, path("no/dir/d.txt")}, 1, 0, 0, {},
       {"error: cannot write " + path("no/dir/d.txt") + ": No such file or directory"}},
      {"not_a_job", {"2", image}, 1, 0, 0, {}, {"error: expected ANGLE_MODE IMAGE REGIONS OUTPUT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const JobResult result = runBatchJob(c.words, "regdesc");
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.outcome.regions, c.regions);
    EXPECT_EQ(result.outcome.descriptors, c.descriptors);
    EXPECT_EQ(result.outcome.files, c.files);
    EXPECT_EQ(result.messages, c.messages);
    for (const std::string& file : c.files) EXPECT_TRUE(fileExists(file)) << file;
  }
}

}  // namespace
}  // namespace regdesc
