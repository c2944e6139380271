// End-to-end tests of `regdesc segments`: the tool is run as a process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>
#include <regdesc/segments/segment_region_sift.h>
#include <regdesc/support/params.h>
#include <regdesc/tool/command_line.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

// A folder of its own for every test, also the tool's working directory.
class SegmentsCommandTest : public ToolFolderTest {
 protected:
  // Puts the command name in front of args and runs the tool inside the test's folder, so plain
  // file names in args resolve there.
  ToolRun run(const std::vector<std::string>& args) const {
    std::vector<std::string> words = {"segments"};
    words.insert(words.end(), args.begin(), args.end());
    return runTool(words, folder());
  }

  // A set, because directory iteration has no fixed order; comparing it whole also catches
  // leftover files that no test names.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
      names.insert(entry.path().filename().string());
    return names;
  }

  // A PPM of three colour blocks and a disc: a handful of regions at both resolutions.
  void writeImage(const std::string& name, int width = 96, int height = 80) const {
    std::ofstream out(path(name), std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < width; ++c) {
        // With the default size the disc covers columns 17 to 43 and rows 37 to 63, so it lies
        // wholly inside the lower left block, which starts at row 26 and ends at column 47.
        const bool disc = std::hypot(c - 30.0, r - 50.0) < 14;
        // The left half is a slow ramp, red 40 to 55 over 48 columns, so neighbouring pixels
        // differ by one step at most while the jump to 210 is sharp. Values above 127 still leave
        // the cast as the intended byte.
        out.put(static_cast<char>(c < width / 2 ? 40 + c / 3 : 210));
        out.put(static_cast<char>(r < height / 3 ? 30 : 170));
        out.put(static_cast<char>(disc ? 250 : 60));
      }
    }
  }
};

// The records the library makes for the image with the given settings, written as the
// command writes them.
std::string libraryOutput(const std::string& image, float threshold, int minSize,
                          std::string& angleFile) {
  ImageContent picture(image.c_str());
  Params params;
  params.put("feature_type.int", static_cast<double>(segment_sift_type));
  params.put("segmentation_col_threshold.int", threshold);
  params.put("segmentation_min_size.int", minSize);
  FeatureList records;
  // The call passes no stream of its own, so anything printed on standard output is captured and
  // dropped to keep it out of the test's report.
  testing::internal::CaptureStdout();
  extractSegmentSift(&picture, records, &params);
  testing::internal::GetCapturedStdout();
  std::ostringstream text, angles;
  // Counts all records, whereas the command counts and writes only those that pass
  // isWritableSegmentRecord. The two texts can match only for an image whose records all pass.
  text << "128\n" << records.size() << "\n";
  for (FeatureDescriptor* record : records) {
    record->writeCommon(text);
    // Must match the command's appendAngleLine byte for byte, since the test compares the files as
    // text.
    angles << record->getAngle() << ' ' << record->getScale() << '\n';
  }
  // The list holds raw pointers, so the records are freed only after both texts have been built
  // from them.
  deleteDescriptors(records);
  angleFile = angles.str();
  return text.str();
}

TEST_F(SegmentsCommandTest, WritesTheLibraryRecordsWithTheirEllipses) {
  writeImage("image.ppm");
  const ToolRun result = run({"--threshold", "200", "--min-size", "30", "image.ppm", "out.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  std::string expectedAngles;
  // The threshold and minimum size repeat the flags given to the tool above; change them together.
  const std::string expected = libraryOutput(path("image.ppm"), 200.0f, 30, expectedAngles);
  const std::string output = readFile(path("out.txt"));
  EXPECT_EQ(output, expected);
  EXPECT_EQ(readFile(path("out.txt.angle")), expectedAngles);
  // Several records, each of 5 + 128 numbers, and no non-finite value anywhere.
  std::istringstream in(output);
  int length = 0, count = 0;
  in >> length >> count;
  EXPECT_EQ(length, 128);
  EXPECT_GE(count, 4);
  // The count is printed because the records go to a file; with standard output as the target the
  // command discards it.
  EXPECT_NE(result.out.find("segment features " + std::to_string(count) + "\n"), std::string::npos);
  for (const char* word : {"nan", "inf"}) {
    EXPECT_EQ(output.find(word), std::string::npos);
  }
  // The ellipses are not all circles: each record carries its own shape.
  std::string line;
  // Reading count stops before its newline. This call takes the rest of that line; without it the
  // first record would read as empty and fail the check for 133 values.
  std::getline(in, line);
  bool anyTilt = false;
  for (int i = 0; i < count && std::getline(in, line); ++i) {
    std::istringstream fields(line);
    std::vector<double> values;
    for (double v; fields >> v;) values.push_back(v);
    ASSERT_EQ(values.size(), 133u);
    // Values 2 and 4 are the outer ellipse coefficients, which are equal for a circle. One record
    // where they differ is enough.
    anyTilt = anyTilt || values[2] != values[4];
  }
  EXPECT_TRUE(anyTilt);
  // Only the two files asked for.
  EXPECT_EQ(files(), (std::set<std::string>{"image.ppm", "out.txt", "out.txt.angle"}));
}

TEST_F(SegmentsCommandTest, DefaultsAndRepeatedRunsGiveTheSameBytes) {
  writeImage("image.ppm", 128, 100);
  ASSERT_EQ(run({"image.ppm", "a.txt"}).status, 0);
  // The defaults are passed through their constants rather than as literals, so the comparison
  // still holds when a default changes.
  ASSERT_EQ(run({"--threshold", std::to_string(default_segment_threshold), "--min-size",
                 std::to_string(default_segment_min_size), "image.ppm", "b.txt"})
                .status,
            0);
  EXPECT_EQ(readFile(path("a.txt")), readFile(path("b.txt")));
  EXPECT_EQ(readFile(path("a.txt.angle")), readFile(path("b.txt.angle")));
}

TEST_F(SegmentsCommandTest, LabelsPictureShowsTheRegions) {
  writeImage("image.ppm");
  const ToolRun result = run({"--threshold", "200", "--min-size", "30", "--labels", "regions.png",
                              "image.ppm", "out.txt"});
  ASSERT_EQ(result.status, 0) << result.err;
  ImageContent picture(path("regions.png").c_str());
  // Stops the test here on a mismatch, because the colour planes read below belong to this buffer
  // type.
  ASSERT_EQ(picture.bufferType, BUF_3UCHAR);
  EXPECT_EQ(picture.width, 96u);
  EXPECT_EQ(picture.height, 80u);
  // Packs the three channels into one number so that a single comparison covers the colour: 48,
  // 100, 200 becomes 3171528, and black is 0. The planes are indexed row first, hence y before x.
  auto colour = [&](int x, int y) {
    return picture.ucharRed[y][x] << 16 | picture.ucharGreen[y][x] << 8 | picture.ucharBlue[y][x];
  };
  EXPECT_EQ(colour(0, 0), 0);     // the border belongs to no region
  EXPECT_EQ(colour(95, 40), 0);
  EXPECT_NE(colour(10, 10), 0);
  // Red is 43 at the first pixel and 44 at the second because of the ramp, yet both must fall into
  // one region.
  EXPECT_EQ(colour(10, 10), colour(12, 14));  // one block, one colour
  EXPECT_NE(colour(10, 10), colour(80, 10));  // blocks differ
  // Both pixels lie in the lower left block, but the second is about 28 pixels from the disc's
  // centre, outside its radius of 14, so blue is 250 against 60.
  EXPECT_NE(colour(30, 50), colour(10, 70));  // the disc stands out
  // The picture gets the same permissions as the other outputs.
  EXPECT_EQ(std::filesystem::status(path("regions.png")).permissions(),
            std::filesystem::status(path("out.txt")).permissions());
  // No debug images, no temporary files.
  EXPECT_EQ(files(), (std::set<std::string>{"image.ppm", "out.txt", "out.txt.angle", "regions.png"}));
}

TEST_F(SegmentsCommandTest, FailuresWriteNothing) {
  writeImage("image.ppm");
  // The header promises far more pixels than the default limit of 2^28, with two bytes of data
  // behind it. The file is made before the loop so that every case starts from the same two
  // inputs.
  std::ofstream(path("broken.pgm"), std::ios::binary) << "P5\n4000000 4000000\n255\nxx";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string stderrHas, stdoutHas;
    std::string output;
  };
  // The expected error for the broken image ends at the bracket, leaving the reason open. In the
  // labels case out.txt itself could be written, but must not appear because one of the outputs
  // cannot be. The last case has 96 x 80 = 7680 pixels against a limit of 100.
  const Case cases[] = {
      {"missing_image", {"none.png", "out.txt"}, "error: cannot read image none.png: No such file or directory\n", "", "out.txt"},
      {"unreadable_image", {"broken.pgm", "out.txt"}, "error: cannot read image broken.pgm (", "", "out.txt"},
      {"output_folder_missing", {"image.ppm", "no/dir/out.txt"}, "error: cannot write no/dir/out.txt: No such file or directory\n",
       "", "no/dir/out.txt"},
      {"labels_folder_missing", {"--labels", "no/l.png", "image.ppm", "out.txt"},
       "error: cannot write no/l.png: No such file or directory\n", "", "out.txt"},
      {"too_many_pixels", {"--max-pixels", "100", "image.ppm", "out.txt"},
       "error: cannot read image image.ppm (image too large: 96 x 80 pixels, limit 100)\n", "", "out.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.stderrHas), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(c.stdoutHas), std::string::npos) << result.out;
    EXPECT_FALSE(fileExists(path(c.output)));
    EXPECT_FALSE(fileExists(path(c.output + ".angle")));
    // All cases share one folder, so a file left behind by one case also fails those after it.
    EXPECT_EQ(files(), (std::set<std::string>{"image.ppm", "broken.pgm"}));
  }
}

// An image that yields no records is a success, not an error: the header is still written with a
// count of 0, and the angle file has no lines.
TEST_F(SegmentsCommandTest, TinyImageGivesAnEmptyList) {
  std::ofstream(path("tiny.pgm"), std::ios::binary) << "P5\n4 4\n255\n" << std::string(16, 'x');
  const ToolRun result = run({"tiny.pgm", "out.txt"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(path("out.txt")), "128\n0\n");
  EXPECT_EQ(readFile(path("out.txt.angle")), "");
}

}  // namespace
}  // namespace regdesc
