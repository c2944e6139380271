// The edges command end to end: the built binary on images made here and on the bundled
// photograph.
#include <regdesc/tool/edges_command.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

// Tests run the command on small generated images, whose edges can be worked out by hand, and
// compare exit status, console text and files.
class EdgesCommandTest : public ToolFolderTest {
 protected:
  // A 40 x 40 grey PGM whose samples are value(row, column).
  template <typename Value>
  void writeImage(const std::string& name, Value value) const {
    // Binary mode keeps the sample bytes as they are. After the header come 1600 bytes, row by
    // row, so value must return 0..255.
    std::ofstream out(path(name), std::ios::binary);
    out << "P5\n40 40\n255\n";
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 40; ++c) out.put(static_cast<char>(value(r, c)));
  }
};

TEST_F(EdgesCommandTest, VerticalStepGivesOneExactRecordAndItsEdgeImage) {
  // Dark left half, bright right half: one straight edge at column 20, rows 1..37 (the
  // detector leaves out the first and the last two rows), centre row 19, extent
  // 2 sqrt(4218 / 37); upright, so its 4 x 4 grid holds the chain in the two middle
  // columns of cells, all votes in orientation bin 0.
  writeImage("step.pgm", [](int, int c) { return c < 20 ? 0 : 200; });
  const ToolRun result =
      run({"edges", "--edges", path("edges.png"), path("step.pgm"), path("out.txt")});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "1 contour segments\n");
  // The extent squared is 4 * 4218 / 37 = 456, and 1 / 456 = 0.00219298 is both outer ellipse
  // terms; the middle term is 0 for a circle. 4218 is the sum of the squares of -18..18, the rows'
  // distances from row 19.
  std::string expected = "96\n1\n20 19 0.00219298 0 0.00219298 ";
  // Each cell has 6 bins, so cell (r, c) starts at 6 * (4r + c): cell (0, 1) at 6, cell (3, 2) at
  // 84. The eight cells get equal values as the chain is spread evenly over them.
  const std::set<int> voted = {6, 12, 30, 36, 54, 60, 78, 84};  // bin 0 of cells (r, 1), (r, 2)
  for (int i = 0; i < 96; ++i) expected += voted.count(i) ? " 181" : " 0";
  // The second number is the extent again, 2 sqrt(114) = 21.3542.
  EXPECT_EQ(readFile(path("out.txt")), expected + "\n");
  // The angle: bin 0 with a trace of rounding in the recursive filter's orientations.
  EXPECT_EQ(readFile(path("out.txt.angle")), "0.000422979 21.3542\n");

  ImageContent picture(path("edges.png").c_str());
  ASSERT_EQ(picture.width, 40u);
  ASSERT_EQ(picture.height, 40u);
  for (unsigned r = 0; r < 40; ++r)
    for (unsigned c = 0; c < 40; ++c)
      EXPECT_EQ(picture.ucharGray[r][c], c == 20 && r >= 1 && r <= 37 ? 255 : 0) << r << " " << c;
}

TEST_F(EdgesCommandTest, BundledPhotographGivesASensibleCount) {
  const ToolRun result = run({"edges", "--edges", path("edges.png"),
                              REGDESC_SOURCE_DIR "/examples/astronaut.png", path("out.txt")});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  std::istringstream out(readFile(path("out.txt")));
  int length = 0, count = 0;
  out >> length >> count;
  EXPECT_EQ(length, 96);
  // Loose bounds: the exact count depends on the photograph and on rounding, so only its order of
  // size is held.
  EXPECT_GT(count, 100);
  EXPECT_LT(count, 2000);
  for (int k = 0; k < count; ++k) {
    double value = 0;
    // Five region fields and then the 96 descriptor values. Extraction skips white space, so the
    // line breaks themselves are not checked.
    for (int i = 0; i < 5 + 96; ++i) {
      ASSERT_TRUE(out >> value) << "record " << k;
      ASSERT_TRUE(std::isfinite(value));
    }
  }
  // Anything left after the last counted record would make this read succeed, so the header's
  // count must match the body.
  std::string rest;
  EXPECT_FALSE(out >> rest);
  std::istringstream angles(readFile(path("out.txt.angle")));
  int angleLines = 0;
  // Reads angle and scale in pairs until the text ends. The bound 3.1416 lies just above pi,
  // leaving room for rounding in the printed angle.
  for (double angle, scale; angles >> angle >> scale; ++angleLines)
    EXPECT_TRUE(std::abs(angle) <= 3.1416 && scale > 0);
  EXPECT_EQ(angleLines, count);

  ImageContent picture(path("edges.png").c_str());
  ASSERT_EQ(picture.width, 512u);
  ASSERT_EQ(picture.bufferType, BUF_UCHAR);
  unsigned strong = 0, weak = 0;
  for (unsigned i = 0; i < picture.size; ++i) {
    const unsigned char v = picture.ucharGray[0][i];
    // The edge picture holds three levels: 0 for no edge, 128 for a weak one and 255 for a strong
    // one.
    ASSERT_TRUE(v == 0 || v == 128 || v == 255);
    strong += v == 255;
    weak += v == 128;
  }
  EXPECT_GT(strong, 5000u);
  EXPECT_GT(weak, 0u);
}

TEST_F(EdgesCommandTest, ImageWithoutStrongEdgesWritesAnEmptyList) {
  // A chequerboard of 100 and 101: the image is not constant, but one grey level of contrast is
  // too little for a strong edge.
  writeImage("flat.pgm", [](int r, int c) { return 100 + (r + c) % 2; });
  const ToolRun result = run({"edges", path("flat.pgm"), path("out.txt")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(readFile(path("out.txt")), "96\n0\n");
  // Existence is checked apart from the content, since the angle file must be there even when it
  // has no lines.
  EXPECT_TRUE(fileExists(path("out.txt.angle")));
  EXPECT_EQ(readFile(path("out.txt.angle")), "");
}

TEST_F(EdgesCommandTest, UnreadableImageFailsLikeTheClassicCommand) {
  // A region list with a count of zero, so that the missing image is what the classic command
  // complains about.
  std::ofstream(path("regions.txt")) << "1.0\n0\n";
  const ToolRun classic = run({"0", path("missing.png"), path("regions.txt"), path("classic.txt")});
  const ToolRun edges = run({"edges", "--edges", path("e.png"), path("missing.png"), path("out.txt")});
  EXPECT_EQ(edges.status, 1);
  EXPECT_EQ(edges.status, classic.status);
  EXPECT_EQ(edges.err, classic.err);
  const std::string last = "error: cannot read image " + path("missing.png") + ": No such file or directory\n";
  // Without this check the unsigned difference below could wrap and substr would throw instead of
  // giving a readable failure.
  ASSERT_GE(edges.err.size(), last.size());
  EXPECT_EQ(edges.err.substr(edges.err.size() - last.size()), last);
  ASSERT_LE(edges.out.size(), classic.out.size());
  // The classic command may print more before it fails, so the edges command's output only has to
  // match the end of it.
  EXPECT_EQ(classic.out.substr(classic.out.size() - edges.out.size()), edges.out);
  for (const char* name : {"out.txt", "out.txt.angle", "e.png"}) EXPECT_FALSE(fileExists(path(name))) << name;
}

TEST_F(EdgesCommandTest, ImageAboveThePixelLimitIsRefusedBeforeReading) {
  writeImage("flat.pgm", [](int r, int c) { return 100 + (r + c) % 2; });
  // The image has 40 * 40 = 1600 pixels, well over the limit of 100.
  const ToolRun result = run({"edges", "--max-pixels", "100", path("flat.pgm"), path("out.txt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: cannot read image " + path("flat.pgm") +
                            " (image too large: 40 x 40 pixels, limit 100)\n");
  EXPECT_FALSE(fileExists(path("out.txt")));
}

TEST_F(EdgesCommandTest, BadThresholdsAreOneErrorLine) {
  writeImage("step.pgm", [](int, int c) { return c < 20 ? 0 : 200; });
  struct Case { const char* name; std::vector<std::string> options; const char* error; };
  // 9 and 3 are each valid alone and fail only as a pair. The "-1" must be taken as the value of
  // --low, not as another option.
  const Case cases[] = {{"low_above_high", {"--low", "9", "--high", "3"}, "error: --low must not exceed --high\n"},
                        {"negative", {"--low", "-1"}, "error: invalid value for --low: -1\n"},
                        {"not_a_number", {"--high", "ten"}, "error: invalid value for --high: ten\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"edges"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path("step.pgm"));
    args.push_back(path("out.txt"));
    const ToolRun result = run(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.error);
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(fileExists(path("out.txt")));
  }
}

TEST_F(EdgesCommandTest, UnwritableOutputLeavesNoFile) {
  writeImage("step.pgm", [](int, int c) { return c < 20 ? 0 : 200; });
  // The edge picture could be written, as its folder exists; it must still be absent because the
  // files are published together.
  const ToolRun result = run({"edges", "--edges", path("edges.png"), path("step.pgm"),
                              path("missing_folder/out.txt")});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "error: cannot write " + path("missing_folder/out.txt") + ": No such file or directory\n");
  EXPECT_FALSE(fileExists(path("edges.png")));
  // grep succeeds when some name in the folder contains "tmp", so the comparison must be false: no
  // temporary file stays behind.
  EXPECT_EQ(std::system(("ls '" + folder() + "' | grep -q tmp").c_str()) == 0, false);
}

}  // namespace
}  // namespace regdesc
