// The command line's conventions end to end: outputs to standard output, through links
// and to FIFOs; warnings for regions that cannot be described; --quiet, --help, --version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

namespace fs = std::filesystem;

const std::string example = REGDESC_SOURCE_DIR "/examples/astronaut.png";
const std::string regions20 = REGDESC_SOURCE_DIR "/src/regdesc/tool/testdata/astronaut_20.regions";
const std::string golden = REGDESC_SOURCE_DIR "/src/regdesc/tool/testdata/astronaut_20.sift";

class OutputConventionsTest : public FreshFolderTest {
 protected:
  ToolRun run(const std::vector<std::string>& args) const { return runTool(args, dir_.string()); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// "-" sends the descriptors to standard output and nothing else there; the angle file is
// written only when named.
TEST_F(OutputConventionsTest, DashWritesTheDescriptorsToStandardOutput) {
  const ToolRun plain = run({"2", example, regions20, "-"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_TRUE(plain.out == readFile(golden));
  EXPECT_EQ(plain.err, "");
  EXPECT_TRUE(entries().empty());
  const ToolRun named = run({"--angles", path("a.angle"), "2", example, regions20, "-"});
  ASSERT_EQ(named.status, 0);
  EXPECT_TRUE(named.out == readFile(golden));
  EXPECT_EQ(readFile(path("a.angle")), readFile(golden + ".angle"));
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.angle"}));
}

// edges and segments take --angles and "-" like the describing command: the same bytes
// as their golden files, wherever they are sent.
TEST_F(OutputConventionsTest, EdgesAndSegmentsFollowTheSameOutputConventions) {
  const std::string testdata = REGDESC_SOURCE_DIR "/src/regdesc/tool/testdata/";
  const std::string face = testdata + "astronaut_face.ppm";
  for (const char* command : {"edges", "segments"}) {
    SCOPED_TRACE(command);
    const std::string golden = testdata + (std::string(command) == "edges" ? "face_edges.txt" : "face_segments.txt");
    const ToolRun piped = run({command, "--angles", path("a.angle"), face, "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == readFile(golden)) << piped.out.substr(0, 200);
    EXPECT_TRUE(readFile(path("a.angle")) == readFile(golden + ".angle"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.angle"}));
    fs::remove(path("a.angle"));
  }
}

// An output name that is a symbolic link writes its target and keeps the link; a FIFO
// is written in place and gets no angle file beside it.
TEST_F(OutputConventionsTest, LinksAndFifos) {
  fs::create_directories(path("store"));
  fs::create_symlink("store/real.sift", path("link.sift"));
  ASSERT_EQ(run({"2", example, regions20, path("link.sift")}).status, 0);
  EXPECT_TRUE(fs::is_symlink(path("link.sift")));
  EXPECT_TRUE(readFile(path("store/real.sift")) == readFile(golden));
  EXPECT_TRUE(readFile(path("link.sift.angle")) == readFile(golden + ".angle"));

  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readFile(path("pipe")); });
  const ToolRun result = run({"2", example, regions20, path("pipe")});
  reader.join();
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(received == readFile(golden));
  EXPECT_FALSE(fs::exists(path("pipe.angle")));
  struct stat status {};
  ASSERT_EQ(lstat(path("pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// Regions that cannot be described: one warning line each on standard error (the first
// 20, then a count), a line of zeros each in the output, and status 0.
TEST_F(OutputConventionsTest, UndescribableRegionsAreWarnedAboutAndKeepTheirLine) {
  for (int bad : {2, 25}) {
    SCOPED_TRACE(bad);
    std::ofstream list(path("r.regions"));
    list << "1.0\n" << bad + 1 << "\n100 100 0.01 0 0.01\n";
    for (int k = 0; k < bad; ++k) list << "100 100 " << (k % 2 == 0 ? "0 0 0" : "-0.01 0 -0.01") << "\n";
    list.close();
    for (const char* descriptor : {"classic", "sift", "color-hist"}) {
      SCOPED_TRACE(descriptor);
      const ToolRun result = run({"--descriptor", descriptor, "0", example, path("r.regions"), path("o")});
      ASSERT_EQ(result.status, 0) << result.err;
      const std::vector<std::string> warnings = lines(result.err);
      ASSERT_EQ(warnings.size(), static_cast<std::size_t>(std::min(bad, 20) + (bad > 20 ? 1 : 0)));
      EXPECT_EQ(warnings[0], "warning: " + path("r.regions") +
                                 ": region 2 (x, y = 100 100): degenerate ellipse; its descriptor is zeros");
      EXPECT_EQ(warnings[1], "warning: " + path("r.regions") +
                                 ": region 3 (x, y = 100 100): ellipse not positive definite; its descriptor is zeros");
      if (bad > 20) {
        EXPECT_EQ(warnings.back(), "warning: " + path("r.regions") + ": 5 more regions could not be described (25 in all)");
      }
      const std::vector<std::string> out = lines(readFile(path("o")));
      ASSERT_EQ(out.size(), static_cast<std::size_t>(bad + 3));
      std::istringstream fields(out[3]);
      std::vector<std::string> values;
      for (std::string field; fields >> field;) values.push_back(field);
      ASSERT_GT(values.size(), 5u);
      for (std::size_t i = 5; i < values.size(); ++i) EXPECT_EQ(values[i], "0") << out[3];
    }
  }
}

TEST_F(OutputConventionsTest, QuietRunsPrintNoProgress) {
  const ToolRun result = run({"--quiet", "2", example, regions20, path("o")});
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result.out.find('\r'), std::string::npos) << result.out;
  EXPECT_TRUE(readFile(path("o")) == readFile(golden));
}

// Every command answers --help with its usage and status 0; wrong words are one error line.
TEST_F(OutputConventionsTest, HelpOfEveryCommand) {
  struct Case { std::vector<std::string> args; const char* shows; };
  const Case cases[] = {
      {{"--help"}, "commands:\n"},
      {{"detect", "--help"}, "--max-pixels N"},
      {{"match", "--help"}, "--threads N"},
      {{"nonsense", "--help"}, "[OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT"},
      {{"edges", "--help"}, " edges [OPTIONS] IMAGE OUTPUT"},
      {{"segments", "--help"}, " segments [--threshold C]"},
      {{"--descriptor", "sift", "--help"}, "[OPTIONS] ANGLE_MODE IMAGE REGIONS OUTPUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(c.shows), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
  }
  const ToolRun extra = run({"2", example, regions20, path("o"), "extra"});
  EXPECT_EQ(extra.status, 1);
  EXPECT_EQ(extra.err, "error: unexpected argument extra\n");
  EXPECT_FALSE(fs::exists(path("o")));
}

}  // namespace
}  // namespace regdesc
