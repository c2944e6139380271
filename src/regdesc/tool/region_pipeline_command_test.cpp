// The region-pipeline road end to end: the built binary with --descriptor on a small image
// and region file made here, against the affine pipeline called directly.
#include <regdesc/describing/descriptor_registry.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/feature_text_file.h>
#include <regdesc/image/image_content.h>
#include <regdesc/detectors/detector_settings.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

// Five ellipses on a 64 x 56 image, one line each; region 3 is far too large to
// normalise and region 4 lies far outside the image.
const char* const region_lines =
    "1.0\n5\n"
    "20 18 0.04 0.01 0.02\n"
    "40 30 0.02 0 0.02\n"
    "30 25 0.01 -0.004 0.03\n"
    "32 28 1e-14 0 1e-14\n"
    "-90000 28 0.02 0 0.02\n";

class RegionPipelineTest : public ToolFolderTest {
 protected:
  void SetUp() override {
    FreshFolderTest::SetUp();
    writeImage();
    std::ofstream(path("r.regions")) << region_lines;
  }

  // A grey PGM with a bright disc, a ramp and ripples: regions find real orientations.
  void writeImage() const {
    // Binary mode matters: the pixels are raw bytes, and one equal to a line end must pass
    // unchanged.
    std::ofstream out(path("i.pgm"), std::ios::binary);
    out << "P5\n64 56\n255\n";
    for (int r = 0; r < 56; ++r) {
      for (int c = 0; c < 64; ++c) {
        const double d = std::hypot(c - 22.0, r - 20.0);
        // At c = 0, r = 0 the value is 30. At the centre of the disc, c = 22 and r = 20, it is 44
        // + 20 + 110 + 30 plus a ripple of about 29.5, cut to 233.
        int v = static_cast<int>(2 * c + r + (d < 9 ? 110 : 0) + 30 * std::sin(r * 0.7 + c * 0.3) + 30);
        out.put(static_cast<char>(std::min(255, std::max(0, v))));
      }
    }
  }

  // The files the road should write, made with the library: regions read, angle mode
  // applied, computeAffineDescriptors, lines by writeCommon.
  void expected(const std::string& name, int angleMode, float factor, std::string& output,
                std::string& angles) const {
    // A failed ASSERT returns from this helper alone, which is why it must be void and hand its
    // results back by reference; the caller then goes on to compare empty strings.
    const DescriptorInfo* entry = findDescriptor(name);
    ASSERT_NE(entry, nullptr);
    const PatchDescriber describe = patchDescriber(*entry);
    FeatureList records;
    loadFeatures(path("r.regions").c_str(), records, 1);
    ImageContent picture(path("i.pgm").c_str());
    picture.toGRAY();
    picture.char2float();
    if (angleMode == 0)
      for (FeatureDescriptor* record : records) record->setAngle(0.0f);
    // The pipeline puts new records into the list, so this copy of the pointers is what still
    // reaches the loaded regions when they are to be deleted.
    FeatureList regions = records;
    std::vector<std::size_t> origin;
    // Called without streams, the pipeline prints to the console; the capture keeps that text out
    // of the test's own output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    computeAffineDescriptors(&picture, records, describe, factor, &origin);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    std::ostringstream text, angleText;
    std::size_t count = 0;
    for (std::size_t k = 0; k < records.size(); ++k) {
      // Records of one region are consecutive, so a repeated origin marks a further orientation:
      // origins 0, 0, 1 keep the records at k = 0 and k = 2.
      if (angleMode == 1 && k > 0 && origin[k] == origin[k - 1]) continue;
      ++count;
      records[k]->writeCommon(text);
      angleText << records[k]->getAngle() << " " << records[k]->getScale() << "\n";
    }
    // The count is of the lines kept, not of records.size(), which differs when mode 1 skips some.
    // records[0] relies on the region file not being empty.
    output = std::to_string(records[0]->getSize()) + "\n" + std::to_string(count) + "\n" + text.str();
    angles = angleText.str();
    deleteDescriptors(records);
    deleteDescriptors(regions);
  }
};

// Angle mode and factor are text because they go to the command as arguments; the test converts
// them to numbers for expected(). length is the descriptor length the first output line must show.
struct RoadCase {
  const char* name;
  const char* descriptor;
  const char* angleMode;
  const char* factor;
  int length;
};

TEST_F(RegionPipelineTest, WritesWhatThePipelineComputes) {
  // Modes 2 and -1 both stand for one record per dominant orientation, while 0 and 1 give one
  // record per region.
  const RoadCase cases[] = {
      {"sift_every_angle", "sift", "2", "3", 128},  {"sift_upright", "sift", "0", "3", 128},
      {"sift_first_angle", "sift", "1", "3", 128},  {"sift_factor_2", "sift", "-1", "2", 128},
      {"esift", "esift", "2", "3", 96},             {"pca_sift", "pca-sift", "1", "3", 36},
      {"shape_context", "shape-context", "2", "3", 36}, {"moments", "moments", "0", "3", 20},
      {"jet", "jet", "2", "3", 14},                 {"invariants", "invariants", "1", "3", 12},
      {"spin", "spin", "2", "3", 50},               {"cc", "cc", "2", "2.5", 81},
  };
  for (const RoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = path(std::string(c.name) + ".txt");
    // Options come first, then the positional arguments in the order angle mode, image, regions,
    // output.
    const ToolRun result = run({"--factor", c.factor, "--descriptor", c.descriptor, c.angleMode,
                                path("i.pgm"), path("r.regions"), out});
    ASSERT_EQ(result.status, 0) << result.err;
    std::string output, angles;
    expected(c.descriptor, std::atoi(c.angleMode), std::stof(c.factor), output, angles);
    EXPECT_EQ(readFile(out), output);
    EXPECT_EQ(readFile(out + ".angle"), angles);
    const std::vector<std::string> written = lines(output);
    // Two header lines and at least one record for each of the five regions make 7; checked before
    // written[0] and written[1] are used.
    ASSERT_GE(written.size(), 7u);
    // The length is checked against the table too, since the command and expected() would agree on
    // a wrong length coming from the library they share.
    EXPECT_EQ(written[0], std::to_string(c.length));
    // Progress as the pipeline prints it, reaching the last region, then the rows written.
    EXPECT_NE(result.out.find("\rdescriptor 0 of 5    \rdescriptor 5 of 5    \n" + written[1] +
                              " descriptors\n"),
              std::string::npos)
        << result.out;
  }
}

TEST_F(RegionPipelineTest, AngleModesChooseTheRecords) {
  // Twenty regions of the example photograph: several have more than one orientation.
  const std::string image = std::string(REGDESC_SOURCE_DIR) + "/examples/astronaut.png";
  const std::string regions = std::string(REGDESC_SOURCE_DIR) + "/src/regdesc/tool/testdata/astronaut_20.regions";
  ASSERT_EQ(run({"--descriptor", "sift", "0", image, regions, path("m0")}).status, 0);
  ASSERT_EQ(run({"--descriptor", "sift", "1", image, regions, path("m1")}).status, 0);
  ASSERT_EQ(run({"--descriptor", "sift", "2", image, regions, path("m2")}).status, 0);
  const std::vector<std::string> upright = lines(readFile(path("m0.angle")));
  const std::vector<std::string> first = lines(readFile(path("m1.angle")));
  const std::vector<std::string> every = lines(readFile(path("m2.angle")));
  // Modes 0 and 1 must give exactly one record for each of the 20 regions.
  ASSERT_EQ(upright.size(), 20u);
  ASSERT_EQ(first.size(), 20u);
  // Strictly more records in mode 2 show that some region has several orientations; otherwise the
  // comparison below could not tell the modes apart.
  EXPECT_GT(every.size(), first.size());
  // An angle line is the angle, a space and the scale, so an upright region's line begins with "0
  // ".
  for (const std::string& line : upright) EXPECT_EQ(line.substr(0, 2), "0 ");
  // The first angle of every region is among the records of mode 2, in order, and its
  // descriptor line is the same.
  const std::vector<std::string> firstLines = lines(readFile(path("m1")));
  const std::vector<std::string> everyLines = lines(readFile(path("m2")));
  // k is not set back between regions, so the search only moves forward and a first angle that
  // appears out of order is not found.
  std::size_t k = 0;
  for (std::size_t i = 0; i < first.size(); ++i) {
    while (k < every.size() && every[k] != first[i]) ++k;
    ASSERT_LT(k, every.size()) << first[i];
    EXPECT_EQ(firstLines[2 + i], everyLines[2 + k]);
  }
}

TEST_F(RegionPipelineTest, UnusableRegionsKeepTheirLinesWithZeros) {
  const ToolRun result =
      run({"--descriptor", "sift", "0", path("i.pgm"), path("r.regions"), path("o")});
  ASSERT_EQ(result.status, 0);
  const std::vector<std::string> written = lines(readFile(path("o")));
  ASSERT_EQ(written.size(), 7u);
  EXPECT_EQ(written[1], "5");
  for (int k = 0; k < 5; ++k) {
    std::istringstream fields(written[2 + k]);
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    // Five numbers for the region, its centre and three ellipse coefficients, come before the 128
    // descriptor values.
    ASSERT_EQ(values.size(), 5u + 128u) << k;
    double sum = 0;
    for (std::size_t i = 5; i < values.size(); ++i) sum += values[i];
    // Checks both directions: regions 3 and 4 must sum to zero, and regions 0 to 2 must not.
    EXPECT_EQ(sum == 0, k >= 3) << k;
  }
  EXPECT_EQ(lines(result.err).size(), 2u) << result.err;  // one warning per unusable region
  EXPECT_EQ(result.err.find("nan"), std::string::npos);
}

// Regions shared among threads: the files, the progress text and the warning lines (in
// region order) are those of one thread, for every thread count and descriptor.
TEST_F(RegionPipelineTest, EveryThreadCountWritesTheSameBytes) {
  std::ostringstream many;
  many << "1.0\n230\n";
  for (int k = 0; k < 230; ++k) {
    // True for k = 5, 42, 79, 116, 153, 190 and 227, the seven regions behind the seven warning
    // lines expected below.
    if (k % 37 == 5) {
      many << -90000 - k << " 28 0.02 0 0.02\n";  // outside: a warning line and zeros
    } else {
      // Both coefficients stay large enough for a real ellipse: the smallest product a * c is
      // 0.005 * 0.004 = 0.00002, above the largest squared middle coefficient, 0.002 squared =
      // 0.000004.
      const double a = 0.005 + 0.002 * (k % 9), c = 0.004 + 0.003 * (k % 7);
      // Centres stay inside the 64 x 56 image: x runs from 5 to 59 and y from 4 to 51.
      many << 5 + (k * 7) % 55 << " " << 4 + (k * 11) % 48 << " " << a << " " << 0.001 * (k % 3)
           << " " << c << "\n";
    }
  }
  std::ofstream(path("many.regions")) << many.str();
  for (const char* descriptor : {"sift", "moments", "cc"}) {
    SCOPED_TRACE(descriptor);
    // The run on one thread is the reference; its files stay under "one" while the later runs
    // write to "shared".
    const ToolRun single = run({"--threads", "1", "--descriptor", descriptor, "2", path("i.pgm"),
                                path("many.regions"), path("one")});
    ASSERT_EQ(single.status, 0) << single.err;
    ASSERT_EQ(lines(single.err).size(), 7u) << single.err;
    for (const char* threads : {"2", "3", "0"}) {
      SCOPED_TRACE(threads);
      const ToolRun shared = run({"--threads", threads, "--descriptor", descriptor, "2",
                                  path("i.pgm"), path("many.regions"), path("shared")});
      ASSERT_EQ(shared.status, 0) << shared.err;
      EXPECT_EQ(readFile(path("shared")), readFile(path("one")));
      EXPECT_EQ(readFile(path("shared.angle")), readFile(path("one.angle")));
      // The two runs name different outputs and thread counts, so this holds only while neither
      // appears in the console text.
      EXPECT_EQ(shared.out, single.out);
      EXPECT_EQ(shared.err, single.err);
    }
  }
}

// A degenerate ellipse has no finite ellipse coefficients: its line says 0 for them, as
// the classic road's does, and no "nan" reaches the file.
TEST_F(RegionPipelineTest, DegenerateEllipseWritesNoNonFiniteNumber) {
  // The first region has all three ellipse coefficients zero; the second is an ordinary one.
  std::ofstream(path("degenerate.regions")) << "1.0\n2\n30 25 0 0 0\n40 30 0.02 0 0.02\n";
  for (const char* descriptor : {"sift", "moments"}) {
    SCOPED_TRACE(descriptor);
    const ToolRun result = run({"--descriptor", descriptor, "2", path("i.pgm"),
                                path("degenerate.regions"), path("o")});
    ASSERT_EQ(result.status, 0) << result.err;
    // Both files are joined so that one search covers the descriptor and the angle lines.
    const std::string written = readFile(path("o")) + readFile(path("o.angle"));
    EXPECT_EQ(written.find("nan"), std::string::npos) << written;
    EXPECT_EQ(written.find("inf"), std::string::npos) << written;
    const std::vector<std::string> text = lines(readFile(path("o")));
    ASSERT_GE(text.size(), 4u);
    // rfind with position 0 tests for a prefix: the first record must begin with its centre, 30
    // 25, and three plain zeros.
    EXPECT_EQ(text[2].rfind("30 25 0 0 0 ", 0), 0u) << text[2];
  }
}

TEST_F(RegionPipelineTest, FailuresWriteNothingAndExitOne) {
  // message is the part of the text to look for, and stream says whether it belongs on the error
  // or the standard output.
  struct FailureCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    const char* stream;
  };
  const std::string out = path("never");
  const FailureCase cases[] = {
      {"missing_regions", {"--descriptor", "sift", "2", path("i.pgm"), path("none.regions"), out},
       "error: cannot open region file", "err"},
      {"missing_image", {"--descriptor", "sift", "2", path("none.pgm"), path("r.regions"), out},
       "error: cannot read image", "err"},
      {"unwritable_output",
       {"--descriptor", "esift", "2", path("i.pgm"), path("r.regions"), path("no/dir/out")},
       "error: cannot write ", "err"},
      {"unknown_descriptor", {"--descriptor", "surf", "2", path("i.pgm"), path("r.regions"), out},
       "unknown descriptor surf", "err"},
      {"bad_factor", {"--factor", "0", "--descriptor", "sift", "2", path("i.pgm"), path("r.regions"), out},
       "invalid value for --factor", "err"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 1);
    const std::string& stream = std::string(c.stream) == "err" ? result.err : result.out;
    EXPECT_NE(stream.find(c.message), std::string::npos) << stream;
    // Neither the output nor its .angle companion may exist after a failure, not even as an empty
    // file.
    EXPECT_FALSE(fileExists(out));
    EXPECT_FALSE(fileExists(out + ".angle"));
  }
}

// A wrong name is one error line; the usage of the command lists every name.
TEST_F(RegionPipelineTest, UnknownNameIsOneErrorLineAndTheUsageListsEveryName) {
  // "i" and "r" name no files here, so the descriptor name has to be refused before the inputs are
  // opened; the empty standard output confirms that no region file name was printed.
  const ToolRun result = run({"--descriptor", "surf", "2", "i", "r", path("o")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: unknown descriptor surf (known: " + joinedNames(descriptorNames()) + ")\n");
  EXPECT_TRUE(result.out.empty()) << result.out;
  const ToolRun help = run({"--descriptor", "sift", "--help"});
  EXPECT_EQ(help.status, 0);
  for (const DescriptorInfo& entry : descriptorRegistry()) {
    // The leading space makes the match start at a word: "sift" inside "pca-sift" or "esift" does
    // not count as the entry for sift.
    EXPECT_NE(help.out.find(" " + std::string(entry.name)), std::string::npos) << entry.name;
  }
}

TEST_F(RegionPipelineTest, EmptyRegionFileWritesTheHeaderOnly) {
  std::ofstream(path("empty.regions")) << "1.0\n0\n";
  const ToolRun result =
      run({"--descriptor", "pca-sift", "2", path("i.pgm"), path("empty.regions"), path("o")});
  ASSERT_EQ(result.status, 0) << result.err;
  // With no record to take the length from, the header must still say 36, the length pca-sift has
  // in the table of the first test.
  EXPECT_EQ(readFile(path("o")), "36\n0\n");
  EXPECT_EQ(readFile(path("o.angle")), "");
}

}  // namespace
}  // namespace regdesc

namespace regdesc {
namespace {

// Every road of the describing command refuses a folder as its region file and an image
// above --max-pixels, with status 1 and no output; the classic road is the reference.
TEST_F(RegionPipelineTest, EveryRoadRefusesFoldersAndOversizedImages) {
  std::system(("mkdir -p '" + path("folder.regions") + "'").c_str());
  // The empty entry is the classic road, which is run without --descriptor.
  const std::vector<std::vector<std::string>> roads = {
      {}, {"--descriptor", "sift"}, {"--descriptor", "color-hist"}, {"--descriptor", "clbp"}};
  struct Case { const char* name; std::vector<std::string> options; std::string regions; };
  const Case cases[] = {
      {"folder_as_regions", {}, path("folder.regions")},
      {"image_above_limit", {"--max-pixels", "1000"}, path("r.regions")},  // 64 x 56 = 3584
  };
  // Four roads with two cases each make eight runs, and all of them name the same output, o.txt.
  for (const std::vector<std::string>& road : roads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (road.empty() ? " classic" : " " + road[1]));
      // The arguments are put together as the road's options, the case's options and then the four
      // positional words.
      std::vector<std::string> args = road;
      args.insert(args.end(), c.options.begin(), c.options.end());
      for (const std::string& word : {std::string("2"), path("i.pgm"), c.regions, path("o.txt")}) {
        args.push_back(word);
      }
      const ToolRun result = run(args);
      EXPECT_EQ(result.status, 1);
      // Just the "error: " prefix is required, so a road may word its message in its own way.
      EXPECT_NE(result.err.find("error: "), std::string::npos) << result.err;
      EXPECT_FALSE(fileExists(path("o.txt")));
      EXPECT_FALSE(fileExists(path("o.txt.angle")));
    }
  }
}

}  // namespace
}  // namespace regdesc
