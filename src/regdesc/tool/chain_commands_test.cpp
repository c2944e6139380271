// The commands of the chain end to end: detect, the one-step describing form, match,
// evaluate and draw, on the example image and a second view of it under a known
// homography (examples/astronaut_view2.*).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/feature_text_file.h>
#include <regdesc/image/image_content.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

namespace fs = std::filesystem;

const std::string examples = REGDESC_SOURCE_DIR "/examples/";
const std::string image1 = examples + "astronaut.png";
const std::string image2 = examples + "astronaut_view2.png";
const std::string homography = examples + "astronaut_view2.homography";

using ChainCommandsTest = ToolFolderTest;

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

// detect writes a region file the describing command reads, prints the count, and gives
// the same bytes for every thread count; --full carries the region-kind bit.
TEST_F(ChainCommandsTest, DetectWritesRegionFilesOfEveryDetector) {
  for (const char* detector : {"hessian-affine", "harris-laplace", "dog", "dense", "mser"}) {
    SCOPED_TRACE(detector);
    const ToolRun one = run({"detect", "--threads", "1", "--detector", detector, "--max-regions", "200",
                             image1, path("one.regions")});
    ASSERT_EQ(one.status, 0) << one.err;
    const ToolRun two = run({"detect", "--threads", "2", "--detector", detector, "--max-regions", "200",
                             image1, path("two.regions")});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(readFile(path("one.regions")) == readFile(path("two.regions")));
    const std::vector<std::string> lines = regdesc::lines(readFile(path("one.regions")));
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "1.0");
    EXPECT_EQ(one.out, lines[1] + " regions\n");
    EXPECT_LE(std::stoi(lines[1]), 200);
    FeatureList records;
    loadFeatures(path("one.regions").c_str(), records, 1);
    EXPECT_EQ(records.size(), static_cast<std::size_t>(std::stoi(lines[1])));
    deleteDescriptors(records);
  }
  ASSERT_EQ(run({"detect", "--full", "--max-regions", "5", image1, path("full.regions")}).status, 0);
  const std::vector<std::string> full = words(lines(readFile(path("full.regions")))[2]);
  ASSERT_GE(full.size(), 36u);
  EXPECT_EQ(full[6], "2");  // the type slot: the Hessian region-kind bit 0x2
}

// --upsample and --no-upsample override the detector's default: the scale-space
// detectors enlarge the image unless told not to.
TEST_F(ChainCommandsTest, UpsampleOptionsOverrideTheDetectorsDefault) {
  struct Case {
    const char* detector;
    const char* sameAsDefault;
    const char* differentFromDefault;
  };
  for (const Case& c : {Case{"dog", "--upsample", "--no-upsample"},
                        Case{"harris-laplace", "--upsample", "--no-upsample"},
                        Case{"hessian-laplace", "--upsample", "--no-upsample"}}) {
    SCOPED_TRACE(c.detector);
    ASSERT_EQ(run({"detect", "--detector", c.detector, image1, path("default.regions")}).status, 0);
    ASSERT_EQ(run({"detect", "--detector", c.detector, c.sameAsDefault, image1, path("same.regions")})
                  .status,
              0);
    ASSERT_EQ(run({"detect", "--detector", c.detector, c.differentFromDefault, image1,
                   path("other.regions")})
                  .status,
              0);
    EXPECT_TRUE(readFile(path("default.regions")) == readFile(path("same.regions")));
    EXPECT_FALSE(readFile(path("default.regions")) == readFile(path("other.regions")));
  }
}

// The one-step form on the pipeline's road describes dog's circles at 6 characteristic
// scales and hessian-affine's ellipses at 3, the detect command writes both at 3: the
// same first region's ellipse coefficient a is then a quarter of the detect command's
// for dog and equal for hessian-affine (to the 6 digits of the text).
TEST_F(ChainCommandsTest, OneStepRadiusDependsOnTheDetector) {
  struct Case {
    const char* detector;
    double ratio;  // a of the one-step form over a of the region file
  };
  for (const Case& c : {Case{"dog", 0.25}, Case{"hessian-affine", 1.0}}) {
    SCOPED_TRACE(c.detector);
    ASSERT_EQ(run({"detect", "--detector", c.detector, "--max-regions", "1", image1, path("r.regions")})
                  .status,
              0);
    ASSERT_EQ(run({"--detector", c.detector, "--max-regions", "1", "--descriptor", "sift", "1",
                   image1, "-", path("one.sift")})
                  .status,
              0);
    const std::vector<std::string> region = words(lines(readFile(path("r.regions")))[2]);
    const std::vector<std::string> described = words(lines(readFile(path("one.sift")))[2]);
    ASSERT_GE(region.size(), 5u);
    ASSERT_GE(described.size(), 5u);
    EXPECT_EQ(region[0], described[0]);
    EXPECT_EQ(region[1], described[1]);
    EXPECT_NEAR(std::stod(described[2]) / std::stod(region[2]), c.ratio, 1e-4 * c.ratio);
  }
}

// The one-step form gives the descriptors of the detected regions, as a run on the
// detector's region file does up to the rounding of that file's text: the same count.
TEST_F(ChainCommandsTest, OneStepFormDetectsAndDescribes) {
  const ToolRun step = run({"--detector", "hessian-affine", "--max-regions", "100", "--descriptor", "sift",
                            "1", image1, "-", path("one.sift")});
  ASSERT_EQ(step.status, 0) << step.err;
  ASSERT_EQ(run({"detect", "--max-regions", "100", image1, path("r.regions")}).status, 0);
  ASSERT_EQ(run({"--descriptor", "sift", "1", image1, path("r.regions"), path("two.sift")}).status, 0);
  const std::vector<std::string> a = lines(readFile(path("one.sift"))), b = lines(readFile(path("two.sift")));
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a[1], "100");
  const ToolRun bad = run({"--detector", "hessian-affine", "1", image1, path("r.regions"), path("x")});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "error: with --detector, REGIONS is - (the regions are detected)\n");
  const ToolRun orphan = run({"--max-regions", "5", "1", image1, path("r.regions"), path("x")});
  EXPECT_EQ(orphan.err, "error: detector options need --detector\n");
}

// match, evaluate and draw on the viewpoint pair: the matches file has its count and one
// line per match; the evaluation's files appear and its repeatability is that of a
// real pair; the pictures are PNGs of the right size.
TEST_F(ChainCommandsTest, MatchEvaluateAndDrawTheViewpointPair) {
  for (int view : {1, 2}) {
    const std::string image = view == 1 ? image1 : image2, name = "v" + std::to_string(view);
    ASSERT_EQ(run({"detect", "--max-regions", "300", image, path(name + ".regions")}).status, 0);
    ASSERT_EQ(run({"--descriptor", "sift", "1", image, path(name + ".regions"), path(name + ".sift")}).status, 0);
  }
  const ToolRun matched = run({"match", "--ratio", "0.8", path("v1.sift"), path("v2.sift"), path("m.txt")});
  ASSERT_EQ(matched.status, 0) << matched.err;
  const std::vector<std::string> matches = lines(readFile(path("m.txt")));
  ASSERT_GE(matches.size(), 2u);
  EXPECT_EQ(matches.size(), static_cast<std::size_t>(std::stoi(matches[0])) + 1);
  EXPECT_EQ(matched.out, matches[0] + " matches\n");
  EXPECT_GT(std::stoi(matches[0]), 50);
  EXPECT_EQ(words(matches[1]).size(), 4u);

  const ToolRun evaluated = run({"evaluate", "--homography", homography, "--descriptors", path("v1.sift"),
                                 path("v2.sift"), "--out", path("eval"), image1, path("v1.regions"),
                                 image2, path("v2.regions")});
  ASSERT_EQ(evaluated.status, 0) << evaluated.err;
  for (const char* file : {"summary.json", "curves.csv", "curves.png"})
    EXPECT_TRUE(fs::exists(path(std::string("eval/") + file))) << file;
  const std::string summary = readFile(path("eval/summary.json"));
  EXPECT_NE(summary.find("\"repeatability\""), std::string::npos);
  const double repeatability = std::stod(words(evaluated.out)[1]);
  EXPECT_GT(repeatability, 0.5);
  EXPECT_LE(repeatability, 1.0);

  ASSERT_EQ(run({"draw", image1, path("v1.regions"), path("regions.png")}).status, 0);
  ASSERT_EQ(run({"draw", "--matches", path("m.txt"), image2, path("v2.sift"), "--homography", homography,
                 image1, path("v1.sift"), path("matches.png")}).status, 0);
  ImageContent regions(path("regions.png").c_str()), pair(path("matches.png").c_str());
  EXPECT_EQ(regions.width, 512u);
  EXPECT_EQ(pair.width, 1024u);
  EXPECT_EQ(pair.height, 512u);
}

// evaluate --descriptors measures the regions of REGIONS1 and REGIONS2 (not the
// descriptor rows): in angle mode 2 a region with several orientations counts once, so
// the repeatability is the regions' own; descriptor files of other regions are refused.
TEST_F(ChainCommandsTest, EvaluateWithDescriptorsMeasuresTheRegions) {
  for (int view : {1, 2}) {
    const std::string image = view == 1 ? image1 : image2, name = "v" + std::to_string(view);
    ASSERT_EQ(run({"detect", "--max-regions", "300", image, path(name + ".regions")}).status, 0);
    ASSERT_EQ(run({"--descriptor", "sift", "2", image, path(name + ".regions"), path(name + ".sift")}).status, 0);
    ASSERT_EQ(run({"2", image, path(name + ".regions"), path(name + ".classic")}).status, 0);
  }
  const auto evaluate = [&](std::vector<std::string> extra, const std::string& regions1,
                            const std::string& regions2) {
    std::vector<std::string> args = {"evaluate", "--homography", homography, "--out", path("eval")};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {image1, path(regions1), image2, path(regions2)});
    return run(args);
  };
  const ToolRun plain = evaluate({}, "v1.regions", "v2.regions");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::string repeatability = words(plain.out)[1];
  // More descriptor rows than regions: several orientations per region.
  ASSERT_GT(lines(readFile(path("v1.sift"))).size(), lines(readFile(path("v1.regions"))).size());
  for (const char* road : {"sift", "classic"}) {
    SCOPED_TRACE(road);
    const ToolRun described = evaluate(
        {"--descriptors", path(std::string("v1.") + road), path(std::string("v2.") + road)}, "v1.regions",
        "v2.regions");
    ASSERT_EQ(described.status, 0) << described.err;
    EXPECT_EQ(words(described.out)[1], repeatability) << described.out;
    EXPECT_NE(described.out.find("matching score"), std::string::npos);
  }
  const ToolRun swapped =
      evaluate({"--descriptors", path("v1.sift"), path("v2.sift")}, "v2.regions", "v1.regions");
  EXPECT_EQ(swapped.status, 1);
  EXPECT_EQ(swapped.err.rfind("error: descriptors " + path("v1.sift") + " do not follow the regions of " +
                                  path("v2.regions") + ": row 1 (x, y =",
                              0),
            0u)
      << swapped.err;
}

// A region file that goes wrong part-way is reported on standard error with its name and
// the record, also when the descriptors go to standard output and inside a batch; a
// non-finite field gives its region a line of zeros in place.
TEST_F(ChainCommandsTest, RegionFileProblemsAreReportedWithTheFileAndRecord) {
  writeText("nan.regions", "1.0\n3\n100 100 0.01 0 0.01\n120 nan 0.01 0 0.01\n140 140 0.01 0 0.01\n");
  writeText("garbage.regions", "1.0\n3\n100 100 0.01 0 0.01\nabc def 0.01 0 0.01\n140 140 0.01 0 0.01\n");
  const ToolRun nan = run({"2", image1, path("nan.regions"), "-"});
  ASSERT_EQ(nan.status, 0) << nan.err;
  const std::vector<std::string> rows = lines(nan.out);
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[1], std::to_string(rows.size() - 2));
  EXPECT_NE(nan.err.find("warning: " + path("nan.regions") + ": record 2: 'nan' is not a finite number"),
            std::string::npos)
      << nan.err;
  // The second region's row: the written fields hold no "nan", its values are zeros.
  EXPECT_EQ(nan.out.find("nan"), std::string::npos);
  const std::vector<std::string> second = words(rows[3]);
  ASSERT_EQ(second.size(), 5u + 128u);
  for (std::size_t k = 5; k < second.size(); ++k) EXPECT_EQ(second[k], "0");

  const ToolRun garbage = run({"2", image1, path("garbage.regions"), "-"});
  ASSERT_EQ(garbage.status, 0) << garbage.err;
  EXPECT_NE(garbage.err.find("warning: " + path("garbage.regions") + ": record 2: 'abc' is not a number"),
            std::string::npos)
      << garbage.err;
  EXPECT_NE(garbage.err.find(path("garbage.regions") + ": read 1 regions where the header says 3"),
            std::string::npos);

  writeText("jobs.txt", "2 " + image1 + " " + path("garbage.regions") + " " + path("out.sift") + "\n");
  const ToolRun batch = run({"--batch", path("jobs.txt")});
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_NE(batch.err.find("line 1: warning: " + path("garbage.regions") + ": record 2:"), std::string::npos)
      << batch.err;
}

// --quiet leaves only errors and warnings; every command takes it.
TEST_F(ChainCommandsTest, QuietCommandsPrintNothingButProblems) {
  ASSERT_EQ(run({"detect", "--max-regions", "50", image1, path("r")}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"--quiet", "detect", "--max-regions", "50", image1, path("q")},
      {"--quiet", "2", image1, path("r"), path("d")},
      {"--quiet", "--descriptor", "sift", "2", image1, path("r"), path("p")},
      {"match", "--quiet", path("d"), path("d"), path("m")},
      {"evaluate", "--quiet", "--homography", homography, "--out", path("e"), image1, path("r"), image2,
       path("r")},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args[1]);
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// Bad words and inputs of the new commands: one error line naming what is wrong, status
// 1, no file.
TEST_F(ChainCommandsTest, BadInputsAreOneErrorLine) {
  writeText("h.txt", "1 0 0\n0 1 0\n0 0 1\n");
  writeText("bad.sift", "128\n2\n1 2 1 0 1 5\n");
  struct Case { const char* name; std::vector<std::string> args; std::string err; };
  const Case cases[] = {
      {"unknown_detector", {"detect", "--detector", "surf", image1, path("o")},
       "error: unknown detector surf (known: hessian-affine, harris-affine, "},
      {"mser_option_elsewhere", {"detect", "--delta", "3", image1, path("o")},
       "error: --delta does not apply to --detector hessian-affine (only to mser)\n"},
      {"dense_option_elsewhere", {"detect", "--step", "4", image1, path("o")},
       "error: --step does not apply to --detector hessian-affine (only to dense)\n"},
      {"threshold_with_dense", {"detect", "--detector", "dense", "--threshold", "4", image1, path("o")},
       "error: --threshold does not apply to --detector dense (only to hessian-affine, "},
      {"detect_missing_image", {"detect", path("none.png"), path("o")},
       "error: cannot read image " + path("none.png") + ": No such file or directory\n"},
      {"detect_into_missing_folder", {"detect", image1, path("no/o")},
       "error: cannot write " + path("no/o") + ": No such file or directory\n"},
      {"detect_into_folder", {"detect", image1, "/tmp"}, "error: cannot write /tmp: Is a directory\n"},
      {"option_after_the_files", {"detect", image1, path("o"), "--max-regions"},
       "error: missing value for --max-regions\n"},
      {"match_short_file", {"match", path("bad.sift"), path("bad.sift"), path("o")}, "error: "},
      {"match_bad_ratio", {"match", "--ratio", "0", path("bad.sift"), path("bad.sift"), path("o")},
       "error: invalid value for --ratio: 0\n"},
      {"evaluate_without_out", {"evaluate", "--homography", path("h.txt"), image1, "a", image2, "b"},
       "error: evaluate needs --homography H and --out DIR\n"},
      {"draw_too_few", {"draw", image1, path("o")}, "error: expected IMAGE REGIONS PICTURE besides the draw options\n"},
      {"draw_empty_angles", {"draw", "--angles", "", image1, path("r"), path("o")},
       "error: invalid value for --angles: an empty file name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    EXPECT_EQ(lines(result.err).size(), 1u) << result.err;
    EXPECT_FALSE(fs::exists(path("o")));
  }
}

}  // namespace
}  // namespace regdesc
