// Every road of the tool against golden files made before the roads were joined into
// one describing loop, so that no later change alters a byte unnoticed. The files and
// the commands that made them are listed in testdata/README.md.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

using GoldenOutputsTest = FreshFolderTest;

const std::string testdata = REGDESC_SOURCE_DIR "/src/regdesc/tool/testdata/";
const std::string example = REGDESC_SOURCE_DIR "/examples/astronaut.png";

struct GoldenCase {
  const char* name;
  std::vector<std::string> args;    // OUT stands for the output name in the test's folder
  std::vector<std::string> golden;  // files beside OUT: "" is OUT itself, else its suffix
  const char* goldenBase;           // the golden files' name in testdata/
};

std::vector<GoldenCase> goldenCases() {
  const std::string regions = testdata + "astronaut_20.regions";
  const std::string face = testdata + "astronaut_face.ppm";
  return {
      {"classic", {"2", example, regions, "OUT"}, {"", ".angle"}, "astronaut_20.sift"},
      {"classic_mode1", {"1", example, regions, "OUT"}, {"", ".angle"}, "astronaut_20_mode1.sift"},
      {"pipeline_sift", {"--descriptor", "sift", "2", example, regions, "OUT"}, {"", ".angle"},
       "pipeline_sift.txt"},
      {"pipeline_esift_mode1", {"--descriptor", "esift", "1", example, regions, "OUT"}, {"", ".angle"},
       "pipeline_esift_mode1.txt"},
      {"color_sift", {"--descriptor", "color-sift", "2", example, regions, "OUT"}, {"", ".angle"},
       "color_sift.txt"},
      {"color_hist", {"--descriptor", "color-hist", "2", example, regions, "OUT"}, {"", ".angle"},
       "color_hist.txt"},
      {"clbp", {"--descriptor", "clbp", "2", example, regions, "OUT"}, {"", ".angle"}, "clbp.txt"},
      {"edges", {"edges", "--edges", "OUT.png", face, "OUT"}, {"", ".angle", ".png"}, "face_edges.txt"},
      {"segments", {"segments", "--labels", "OUT.png", face, "OUT"}, {"", ".angle", ".png"},
       "face_segments.txt"},
  };
}

// The golden file for a suffix: the PNGs are named without the ".txt".
std::string goldenFile(const std::string& base, const std::string& suffix) {
  if (suffix != ".png") return testdata + base + suffix;
  return testdata + base.substr(0, base.size() - 4) + ".png";
}

TEST_F(GoldenOutputsTest, EveryRoadWritesItsGoldenFiles) {
  for (const GoldenCase& c : goldenCases()) {
    for (const char* threads : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.name) + " threads " + threads);
      std::vector<std::string> args = {"--threads", threads};
      if (c.args[0] == "edges" || c.args[0] == "segments") args = {c.args[0], "--threads", threads};
      for (std::size_t k = args.size() == 3 ? 1 : 0; k < c.args.size(); ++k) {
        std::string arg = c.args[k];
        if (arg.rfind("OUT", 0) == 0) arg = path("out" + arg.substr(3));
        args.push_back(arg);
      }
      const ToolRun result = runTool(args, dir_.string());
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
      for (const std::string& suffix : c.golden) {
        SCOPED_TRACE(suffix);
        EXPECT_TRUE(readFile(path("out" + suffix)) == readFile(goldenFile(c.goldenBase, suffix)));
      }
    }
  }
}

// A batch of the describing jobs writes the same golden files, whatever the order the
// jobs finish in.
TEST_F(GoldenOutputsTest, BatchJobsWriteTheGoldenFiles) {
  std::ofstream list(path("jobs.txt"));
  std::vector<std::pair<std::string, std::string>> expected;
  int job = 0;
  for (const GoldenCase& c : goldenCases()) {
    if (c.args[0] == "edges" || c.args[0] == "segments") continue;
    const std::string output = path("job" + std::to_string(job++));
    for (const std::string& arg : c.args) list << (arg == "OUT" ? output : arg) << ' ';
    list << '\n';
    for (const std::string& suffix : c.golden)
      expected.emplace_back(output + suffix, goldenFile(c.goldenBase, suffix));
  }
  list.close();
  const ToolRun result = runTool({"--threads", "2", "--batch", path("jobs.txt")}, dir_.string());
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out.substr(result.out.size() - 28), "\n7 jobs succeeded, 0 failed\n");
  for (const auto& [written, golden] : expected) {
    SCOPED_TRACE(written);
    EXPECT_TRUE(readFile(written) == readFile(golden));
  }
}

}  // namespace
}  // namespace regdesc
