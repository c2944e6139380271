// The descriptor tool end to end: the built binary on small images and region files
// made here, against the same pipeline written plainly with the library's operations.
#include <regdesc/tool/compute_desc.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

// A folder of its own for every test, with the fixture files written into it.
using ToolTest = ToolFolderTest;

// The same job done plainly: patches cut with crop, a record copy per angle,
// computeSift on the patches and save for every line.
void referencePipeline(const std::string& image, const std::string& regions, int angleMode,
                       std::string& output, std::string& angleFile) {
  FeatureList records;
  loadFeatures(regions.c_str(), records, 1);
  ImageContent picture(image.c_str());
  picture.toGRAY();
  picture.char2float();
  ImageContent magnitude(picture.height, picture.width, "float", 0.0f);
  ImageContent orientation(picture.height, picture.width, "float", 0.0f);
  gradAngle(&picture, &magnitude, &orientation);
  FeatureList out;
  for (FeatureDescriptor* record : records) {
    const int n = static_cast<int>(2 * record->getScale() - 1);
    ImageContent magnitudePatch(n, n, "float", 0.0f), orientationPatch(n, n, "float", 0.0f);
    magnitudePatch.crop(&magnitude, static_cast<int>(record->getX()), static_cast<int>(record->getY()));
    orientationPatch.crop(&orientation, static_cast<int>(record->getX()), static_cast<int>(record->getY()));
    std::vector<float> angles;
    computeHistAngle(static_cast<int>(record->getX()), static_cast<int>(record->getY()),
                     static_cast<int>(record->getScale()), &magnitude, &orientation, angles);
    if (angles.empty()) angles.push_back(0.0f);
    if (angleMode == 0 || angleMode == 1) {
      record->setAngle(angleMode == 0 ? 0.0f : angles[0]);
      computeSift(&magnitudePatch, &magnitudePatch, &magnitudePatch, &orientationPatch, record);
      record->setAngle(angles[0]);
      out.push_back(record);
    } else {
      for (float angle : angles) {
        auto* copy = new FeatureDescriptor();
        copy->copy(record);
        copy->setAngle(angle);
        computeSift(&magnitudePatch, &magnitudePatch, &magnitudePatch, &orientationPatch, copy);
        out.push_back(copy);
      }
    }
  }
  std::ostringstream text, angles;
  text << 128 << "\n" << out.size() << "\n";
  for (FeatureDescriptor* record : out) {
    save(text, record);
    angles << record->getAngle() << " " << record->getScale() << "\n";
  }
  output = text.str();
  angleFile = angles.str();
  if (angleMode != 0 && angleMode != 1) deleteDescriptors(out);
  deleteDescriptors(records);
}

// Circles (a = c = 1/r^2) of many sizes, inside, across the border and at corners.
std::string regionFile() {
  const double regions[][3] = {{20, 18, 9},   {5, 5, 4},     {47, 39, 6},   {0, 0, 3},
                               {30.7, 10.2, 11.2}, {12, 30, 2.5}, {44, 3, 15}, {24, 20, 30},
                               {10.5, 20.5, 10.5}, {35, 25, 7.9}};
  std::ostringstream text;
  text << "1.0\n" << std::size(regions) << "\n";
  for (const auto& r : regions) text << r[0] << " " << r[1] << " " << 1 / (r[2] * r[2]) << " 0 " << 1 / (r[2] * r[2]) << "\n";
  return text.str();
}

TEST_F(ToolTest, MatchesThePlainPipelineInEveryAngleMode) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", regionFile());
  struct Case { const char* name; const char* mode; int angleMode; };
  const Case cases[] = {{"upright", "0", 0}, {"first_angle", "1", 1}, {"every_angle", "2", 2},
                        {"five", "5", 5},    {"negative", "-1", -1}, {"no_digits", "abc", 0},
                        {"leading_blank", " 1x", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run({c.mode, path("image.pgm"), path("regions.txt"), path("out.txt")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, path("regions.txt") + "\n10\n\r desc 0    DONE \n");
    EXPECT_EQ(result.err, "");
    std::string expected, expectedAngles;
    referencePipeline(path("image.pgm"), path("regions.txt"), c.angleMode, expected, expectedAngles);
    EXPECT_EQ(readFile(path("out.txt")), expected);
    EXPECT_EQ(readFile(path("out.txt.angle")), expectedAngles);
  }
}

// The example photograph with 20 of its detector regions, against outputs kept in
// tool/testdata (see the README there for how they were made).
TEST_F(ToolTest, MatchesGoldenOutputOfTheExample) {
  const std::string data = std::string(REGDESC_SOURCE_DIR) + "/src/regdesc/tool/testdata/";
  const std::string image = std::string(REGDESC_SOURCE_DIR) + "/examples/astronaut.png";
  struct Case { const char* mode; const char* golden; };
  for (const Case& c : {Case{"2", "astronaut_20.sift"}, Case{"1", "astronaut_20_mode1.sift"}}) {
    SCOPED_TRACE(c.golden);
    const ToolRun result = run({c.mode, image, data + "astronaut_20.regions", path("out.txt")});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readFile(path("out.txt")), readFile(data + c.golden));
    EXPECT_EQ(readFile(path("out.txt.angle")), readFile(data + c.golden + ".angle"));
  }
}

// Regions split among threads: every file and the console text stay the same, byte for
// byte, whatever the thread count (0: every core the process may use).
TEST_F(ToolTest, ThreadCountChangesNoByte) {
  const std::string image = std::string(REGDESC_SOURCE_DIR) + "/examples/astronaut.png";
  const std::string regions = std::string(REGDESC_SOURCE_DIR) + "/examples/astronaut.regions";
  for (const char* mode : {"0", "2"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    const ToolRun single = run({"--threads", "1", mode, image, regions, path("one.txt")});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_NE(single.out.find("\r desc 1400    DONE \n"), std::string::npos);
    const std::string expected = readFile(path("one.txt"));
    const std::string expectedAngles = readFile(path("one.txt.angle"));
    ASSERT_GT(lines(expected).size(), 1400u);
    for (const char* threads : {"2", "3", "0"}) {
      SCOPED_TRACE(std::string("threads ") + threads);
      const ToolRun result = run({"--threads", threads, mode, image, regions, path("many.txt")});
      ASSERT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, single.out);
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(readFile(path("many.txt")) == expected);
      EXPECT_TRUE(readFile(path("many.txt.angle")) == expectedAngles);
    }
  }
}

TEST_F(ToolTest, OutputLinesHaveTheRegionAsACircleThenTwoSpaces) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", "1.0\n1\n20 18 0.01 0 0.01\n");
  ASSERT_EQ(run({"1", path("image.pgm"), path("regions.txt"), path("out.txt")}).status, 0);
  const std::vector<std::string> out = lines(readFile(path("out.txt")));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "128");
  EXPECT_EQ(out[1], "1");
  EXPECT_EQ(out[2].rfind("20 18 0.01 0 0.01  ", 0), 0u) << out[2];
  EXPECT_NE(out[2].back(), ' ');
  std::istringstream values(out[2].substr(19));
  int count = 0, value, nonZero = 0;
  while (values >> value) {
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 255);
    nonZero += value != 0;
    ++count;
  }
  EXPECT_EQ(count, 128);
  EXPECT_GT(nonZero, 10);
  const std::vector<std::string> angles = lines(readFile(path("out.txt.angle")));
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_EQ(angles[0].substr(angles[0].find(' ')), " 10");
}

TEST_F(ToolTest, ModeZeroRecordsTheFirstAngleButDescribesUpright) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", "1.0\n1\n30.7 10.2 0.0079719 0 0.0079719\n");
  ASSERT_EQ(run({"0", path("image.pgm"), path("regions.txt"), path("upright.txt")}).status, 0);
  ASSERT_EQ(run({"1", path("image.pgm"), path("regions.txt"), path("first.txt")}).status, 0);
  const std::string uprightAngle = readFile(path("upright.txt.angle"));
  EXPECT_EQ(uprightAngle, readFile(path("first.txt.angle")));
  EXPECT_NE(uprightAngle.substr(0, 2), "0 ");
  EXPECT_NE(readFile(path("upright.txt")), readFile(path("first.txt")));
}

TEST_F(ToolTest, ProgressCounterEveryHundredRegions) {
  writeDiscImage("image.pgm");
  std::string regions = "1\n250\n";
  for (int i = 0; i < 250; ++i) regions += std::to_string(i % 40) + " 20 0.1 0 0.1\n";
  writeText("regions.txt", regions);
  for (const char* threads : {"1", "3"}) {
    SCOPED_TRACE(threads);
    const ToolRun result = run({"--threads", threads, "2", path("image.pgm"), path("regions.txt"), path("out.txt")});
    EXPECT_EQ(result.out, path("regions.txt") + "\n250\n\r desc 0    \r desc 100    \r desc 200    DONE \n");
  }
}

TEST_F(ToolTest, DegenerateRegionsStillGiveOneAlignedLineEach) {
  writeDiscImage("image.pgm");
  // Scale 0.5 (side 0), 1.2 (side 1), 1.4, huge, degenerate ellipse (infinite scale),
  // centre far outside, zero ellipse (scale infinite). A "nan" token would end
  // reading, like any other non-number.
  writeText("regions.txt",
            "1\n7\n10 10 4 0 4\n10 10 0.69 0 0.69\n10 10 0.51 0 0.51\n20 20 1e-12 0 1e-12\n"
            "20 20 1 1 1\n-5000 90000 0.01 0 0.01\n5 5 0 0 0\n");
  for (const char* mode : {"0", "2"}) {
    SCOPED_TRACE(mode);
    const ToolRun result = run({mode, path("image.pgm"), path("regions.txt"), path("out.txt")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> out = lines(readFile(path("out.txt")));
    // One line per region in mode 0; at least one in mode 2 (several angles possible).
    ASSERT_GE(out.size(), 9u);
    if (std::string(mode) == "0") {
      EXPECT_EQ(out.size(), 9u);
    }
    EXPECT_EQ(out[1], std::to_string(out.size() - 2));
    EXPECT_EQ(lines(readFile(path("out.txt.angle"))).size(), out.size() - 2);
    // Regions with nothing to sample give zeros.
    EXPECT_NE(out[2].find("  0 0 0 0"), std::string::npos) << out[2];
    EXPECT_EQ(out[2].substr(out[2].size() - 4), " 0 0");
    // The infinite scales of the degenerate ellipses are written as 0 (found by fuzzing:
    // "inf" in the angle file).
    for (const char* file : {"out.txt", "out.txt.angle"}) {
      const std::string text = readFile(path(file));
      EXPECT_EQ(text.find("inf"), std::string::npos) << file;
      EXPECT_EQ(text.find("nan"), std::string::npos) << file;
    }
    const std::vector<std::string> angles = lines(readFile(path("out.txt.angle")));
    EXPECT_EQ(angles.back().substr(angles.back().size() - 2), " 0");
  }
}

TEST_F(ToolTest, RegionFileWithoutRecordsWritesAnEmptyList) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", "1.0\n0\n");
  const ToolRun result = run({"2", path("image.pgm"), path("regions.txt"), path("out.txt")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(path("out.txt")), "128\n0\n");
  EXPECT_TRUE(fileExists(path("out.txt.angle")));
  EXPECT_EQ(readFile(path("out.txt.angle")), "");
}

// Files that are plainly not region files are errors naming the file, not empty lists:
// found when an empty file, a PNG given by mistake or region lines without their header
// passed with status 0 and an empty output.
TEST_F(ToolTest, FilesThatAreNotRegionFilesAreErrors) {
  writeDiscImage("image.pgm");
  struct Case { const char* name; std::string content; };
  const Case cases[] = {
      {"empty", ""},
      {"png_by_mistake", std::string("\x89PNG\r\n\x1a\n", 8) + "binary"},
      {"lines_without_header", "10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n"},
      {"words", "regions of the survey\n"},
      {"negative_count", "1.0\n-2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeText("regions.txt", c.content);
    const ToolRun result = run({"2", path("image.pgm"), path("regions.txt"), path("out.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "error: not a region file (no header of dimension and count): " +
                              path("regions.txt") + "\n");
    EXPECT_FALSE(fileExists(path("out.txt")));
    EXPECT_FALSE(fileExists(path("out.txt.angle")));
  }
}

TEST_F(ToolTest, UsageForTooFewArguments) {
  const std::string usage = std::string("example: \n    ") + REGDESC_TOOL_PATH +
                            " angle_mode [0 1 2] input_image.png output_filename\n     it also outpts "
                            "output_filename.angle with angle, scale - which can be used as additional "
                            "dimensions.\n \n";
  for (int count = 0; count <= 3; ++count) {
    SCOPED_TRACE(count);
    const std::vector<std::string> args(count, "1");
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 1);
    // The classic lines come first, unchanged; the commands follow.
    EXPECT_EQ(result.out.substr(0, usage.size()), usage);
    EXPECT_NE(result.out.find("--help"), std::string::npos);
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(ToolTest, HelpAndWrongOptions) {
  const ToolRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // --help opens with the commands; the historical lines answer too few words only.
  EXPECT_EQ(help.out.rfind(std::string(REGDESC_TOOL_PATH) + ": local image descriptors", 0), 0u)
      << help.out;
  EXPECT_EQ(help.out.find("example: \n"), std::string::npos);
  const ToolRun wrong = run({"--no-such-option", "0", "a", "b", "c"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "error: unknown option --no-such-option\n");
  EXPECT_EQ(wrong.out, "");
  const ToolRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("regdesc ", 0), 0u);
}

TEST_F(ToolTest, FailuresEndWithStatusOneAndNoOutput) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", regionFile());
  writeText("broken.pgm", "P5\n4000000 4000000\n255\nxx");
  struct Case { const char* name; std::string image, regions, output, stdoutEnd, stderrHas; };
  const Case cases[] = {
      {"missing_region_file", path("image.pgm"), path("none.txt"), path("out.txt"), path("none.txt") + "\n",
       "none.txt"},
      {"missing_image", path("none.pgm"), path("regions.txt"), path("out.txt"), "", "none.pgm"},
      {"unreadable_image", path("broken.pgm"), path("regions.txt"), path("out.txt"), "", "broken.pgm"},
      // Found before the work: nothing is printed but the reason.
      {"output_folder_missing", path("image.pgm"), path("regions.txt"), path("no/dir/out.txt"), "",
       "error: cannot write " + path("no/dir/out.txt") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run({"2", c.image, c.regions, c.output});
    EXPECT_EQ(result.status, 1);
    ASSERT_GE(result.out.size(), c.stdoutEnd.size());
    EXPECT_EQ(result.out.substr(result.out.size() - c.stdoutEnd.size()), c.stdoutEnd) << result.out;
    EXPECT_NE(result.err.find(c.stderrHas), std::string::npos) << result.err;
    EXPECT_FALSE(fileExists(c.output));
    EXPECT_FALSE(fileExists(c.output + ".angle"));
  }
  // No temporary files are left behind either.
  EXPECT_EQ(std::system(("ls '" + folder() + "' | grep -q tmp").c_str()) == 0, false);
}

TEST_F(ToolTest, AngleFileThatCannotBeWrittenLeavesNoOutput) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", regionFile());
  std::system(("mkdir -p '" + path("out.txt.angle") + "/x'").c_str());  // a folder in the way
  const ToolRun result = run({"1", path("image.pgm"), path("regions.txt"), path("out.txt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: cannot write " + path("out.txt.angle") + ": Is a directory\n");
  EXPECT_FALSE(fileExists(path("out.txt")));
}

// A folder or a FIFO given as any input file is not a file: the same failure as a
// missing one, with nothing written. (A FIFO would block a reader that opened it.)
TEST_F(ToolTest, FoldersAndFifosAreNotFiles) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", regionFile());
  std::system(("mkdir '" + path("folder") + "' && mkfifo '" + path("fifo") + "'").c_str());
  struct Case { const char* name; std::string image, regions, stderrLine; };
  const Case cases[] = {
      {"folder_regions", path("image.pgm"), path("folder"),
       "error: cannot open region file " + path("folder") + ": Is a directory\n"},
      {"fifo_regions", path("image.pgm"), path("fifo"),
       "error: cannot open region file " + path("fifo") + ": not a regular file\n"},
      {"folder_image", path("folder"), path("regions.txt"),
       "error: cannot read image " + path("folder") + ": Is a directory\n"},
      {"fifo_image", path("fifo"), path("regions.txt"),
       "error: cannot read image " + path("fifo") + ": not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run({"2", c.image, c.regions, path("out.txt")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.stderrLine);
    EXPECT_FALSE(fileExists(path("out.txt")));
    EXPECT_FALSE(fileExists(path("out.txt.angle")));
  }
}

// The whole console output of a run on an image that cannot be read: the region lines
// on standard output, then one line on standard error naming the file and the fault.
TEST_F(ToolTest, BadImageMessageShape) {
  writeText("regions.txt", regionFile());
  writeText("short.pgm", "P5\n4 4\n255\nxx");
  const ToolRun result = run({"2", path("short.pgm"), path("regions.txt"), path("out.txt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, path("regions.txt") + "\n10\n");
  EXPECT_EQ(result.err, "error: cannot read image " + path("short.pgm") +
                            " (image file too short for 4 x 4)\n");
}

// --max-pixels refuses a larger image like an unreadable one; at the limit the output is
// that of the classic form.
TEST_F(ToolTest, MaxPixelsRefusesLargerImages) {
  writeDiscImage("image.pgm");  // 48 x 40 = 1920 pixels
  writeText("regions.txt", regionFile());
  const ToolRun refused =
      run({"--max-pixels", "1919", "2", path("image.pgm"), path("regions.txt"), path("out.txt")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "error: cannot read image " + path("image.pgm") +
                             " (image too large: 48 x 40 pixels, limit 1919)\n");
  EXPECT_FALSE(fileExists(path("out.txt")));
  EXPECT_FALSE(fileExists(path("out.txt.angle")));
  ASSERT_EQ(run({"--max-pixels", "1920", "2", path("image.pgm"), path("regions.txt"), path("out.txt")}).status, 0);
  ASSERT_EQ(run({"2", path("image.pgm"), path("regions.txt"), path("classic.txt")}).status, 0);
  EXPECT_EQ(readFile(path("out.txt")), readFile(path("classic.txt")));
  EXPECT_EQ(readFile(path("out.txt.angle")), readFile(path("classic.txt.angle")));
  const ToolRun wrong = run({"--max-pixels", "0", "2", path("image.pgm"), path("regions.txt"), path("x")});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "error: invalid value for --max-pixels: 0\n");
}

// An output that is a folder is refused before the work, with the reason, and nothing
// is left (publishing's own rollback is tested with OutputFiles).
TEST_F(ToolTest, OutputThatIsAFolderIsRefusedBeforeTheWork) {
  writeDiscImage("image.pgm");
  writeText("regions.txt", regionFile());
  std::system(("mkdir -p '" + path("out.txt") + "/keep'").c_str());
  const ToolRun result = run({"1", path("image.pgm"), path("regions.txt"), path("out.txt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: cannot write " + path("out.txt") + ": Is a directory\n");
  EXPECT_FALSE(fileExists(path("out.txt.angle")));
  EXPECT_TRUE(fileExists(path("out.txt/keep")));
  EXPECT_NE(std::system(("ls '" + folder() + "' | grep -q tmp").c_str()), 0);
}

// Distinct channel values: the colour image is described through the truncated mean
// (R + G + B) / 3 of each pixel, exactly as the grey image holding those means.
TEST_F(ToolTest, ColourImageWithDistinctChannelsUsesTheTruncatedMean) {
  const int width = 48, height = 40;
  std::ofstream ppm(path("image.ppm"), std::ios::binary), pgm(path("image.pgm"), std::ios::binary);
  ppm << "P6\n" << width << " " << height << "\n255\n";
  pgm << "P5\n" << width << " " << height << "\n255\n";
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const int red = (5 * c + 3 * r) % 256, green = (c * r + 40) % 256, blue = (200 - 4 * r + c) & 255;
      ppm.put(static_cast<char>(red));
      ppm.put(static_cast<char>(green));
      ppm.put(static_cast<char>(blue));
      pgm.put(static_cast<char>((red + green + blue) / 3));
    }
  }
  ppm.close();
  pgm.close();
  writeText("regions.txt", regionFile());
  ASSERT_EQ(run({"2", path("image.pgm"), path("regions.txt"), path("grey.txt")}).status, 0);
  ASSERT_EQ(run({"2", path("image.ppm"), path("regions.txt"), path("colour.txt")}).status, 0);
  EXPECT_EQ(readFile(path("grey.txt")), readFile(path("colour.txt")));
  EXPECT_EQ(readFile(path("grey.txt.angle")), readFile(path("colour.txt.angle")));
}

TEST_F(ToolTest, ColourImageIsDescribedThroughItsGreyMean) {
  // A PPM whose channels average to the PGM's values gives identical output.
  writeDiscImage("image.pgm");
  const std::string grey = readFile(path("image.pgm"));
  const std::size_t header = grey.find("255\n") + 4;
  std::ofstream ppm(path("image.ppm"), std::ios::binary);
  ppm << "P6\n48 40\n255\n";
  for (std::size_t i = header; i < grey.size(); ++i) {
    const unsigned char v = static_cast<unsigned char>(grey[i]);
    ppm.put(static_cast<char>(v));
    ppm.put(static_cast<char>(v));
    ppm.put(static_cast<char>(v));
  }
  ppm.close();
  writeText("regions.txt", regionFile());
  ASSERT_EQ(run({"2", path("image.pgm"), path("regions.txt"), path("grey.txt")}).status, 0);
  ASSERT_EQ(run({"2", path("image.ppm"), path("regions.txt"), path("colour.txt")}).status, 0);
  EXPECT_EQ(readFile(path("grey.txt")), readFile(path("colour.txt")));
}

}  // namespace
}  // namespace regdesc
