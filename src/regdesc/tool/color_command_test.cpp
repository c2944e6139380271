// The colour road end to end: the built binary on a small colour image and region file
// made here, against the same job done with the library's operations and the common
// text writer of the feature records.
#include <regdesc/describing/descriptor_registry.h>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/descriptors/color_histogram.h>
#include <regdesc/descriptors/color_lbp.h>
#include <regdesc/descriptors/color_sift.h>
#include <regdesc/descriptors/orientation.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/filters/gradient.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/params.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

// Runs the built tool on a small generated colour picture and small region files, then checks exit
// status, written files and printed text. SetUp writes image.ppm and image.regions into the test's
// folder; reference() repeats a job with plain library calls in this process, and the first test
// compares both results byte for byte. The other tests compare runs of the tool with one another
// (thread counts, grey against colour input) or check record counts, a degenerate region and
// failures. Record counts expected below follow from region_text, so a change to its regions means
// recounting them.
constexpr int image_width = 40, image_height = 32;

// A colour pattern with a disc and ramps in every channel, so that regions see several
// colours and real gradient orientations.
void colourAt(int r, int c, unsigned char rgb[3]) {
  // The disc is centred on column 18, row 15, so the first two regions, at 18.2 15.7 and 18.9
  // 15.1, sit on its middle.
  const bool disc = std::hypot(c - 18.0, r - 15.0) < 7;
  // The ramps stay within a byte without wrapping: red reaches at most 6 * 39 = 234 and green 7 *
  // 31 + 20 = 237.
  rgb[0] = static_cast<unsigned char>(disc ? 230 : 6 * c);
  rgb[1] = static_cast<unsigned char>(7 * r + (disc ? 0 : 20));
  // Blue is meant to wrap: column 10, row 10 gives 340 % 256 = 84, which puts sharp jumps into
  // this channel.
  rgb[2] = static_cast<unsigned char>((c * r * 3 + 40) % 256);
}

// Circles and ellipses inside, across the border and in a corner; two share a centre.
const char* const region_text =
    "1.0\n6\n"
    "18.2 15.7 0.04 0 0.04\n"
    "18.9 15.1 0.0625 0.01 0.03\n"
    "3.5 2.5 0.1 0 0.1\n"
    "36 28 0.02 -0.005 0.05\n"
    "25 9 0.25 0 0.25\n"
    "10 25 0.0025 0 0.0025\n";

class ColorCommandTest : public ToolFolderTest {
 protected:
  void SetUp() override {
    // The base part comes first, because the two files below are written through path().
    FreshFolderTest::SetUp();
    writeColourImage(path("image.ppm"));
    // The unnamed stream is destroyed at the end of this statement, which closes the file before a
    // run of the tool reads it.
    std::ofstream(path("image.regions")) << region_text;
  }

  // Writes a binary PPM: the text header, then 40 * 32 pixels row by row as red, green and blue
  // bytes. Binary mode keeps a byte equal to a newline from being translated on platforms that do
  // so.
  void writeColourImage(const std::string& name) const {
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << image_width << " " << image_height << "\n255\n";
    for (int r = 0; r < image_height; ++r)
      for (int c = 0; c < image_width; ++c) {
        unsigned char rgb[3];
        colourAt(r, c, rgb);
        out.write(reinterpret_cast<const char*>(rgb), 3);
      }
  }
};

// The expected output and angle files, computed plainly with the library.
void reference(const std::string& descriptor, int angleMode, float maxScale, const std::string& image,
               const std::string& regionsName, std::string& output, std::string& angleFile) {
  FeatureList regions;
  loadFeatures(regionsName.c_str(), regions, 1);
  ImageContent colour(image.c_str());
  colour.toCOLOR();
  // Grey comes from a second load of the file, while the tool copies the planes of the colour
  // image it already holds, so the two ways to grey are compared as well.
  ImageContent grey(image.c_str());
  grey.toGRAY();
  grey.char2float();
  FeatureList out;
  std::vector<float> angles;
  int length = 0;
  if (descriptor == "color-sift") {
    length = color_sift_length;
    // Both maps start at 0, as describeColorSift sets them before it calls gradAngle.
    ImageContent magnitude(grey.height, grey.width, "float", 0.0f);
    ImageContent orientation(grey.height, grey.width, "float", 0.0f);
    gradAngle(&grey, &magnitude, &orientation);
    for (FeatureDescriptor* region : regions) {
      std::vector<float> dominant;
      // The casts drop the fraction, so a centre of 18.2 15.7 is looked up at column 18, row 15.
      computeHistAngle(static_cast<int>(region->getX()), static_cast<int>(region->getY()),
                       static_cast<int>(region->getScale()), &magnitude, &orientation, dominant);
      // A region without a dominant orientation still gets one record, at angle 0.
      if (dominant.empty()) dominant.push_back(0.0f);
      // With dominant angles {p, q}, mode 0 describes once at 0, mode 1 once at p, and modes such
      // as 2 or -1 twice, at p and at q.
      std::vector<float> describeAt = dominant;
      if (angleMode == 0) describeAt = {0.0f};
      if (angleMode == 1) describeAt = {dominant[0]};
      for (std::size_t k = 0; k < describeAt.size(); ++k) {
        auto* record = new FeatureDescriptor();
        record->copy(region);
        record->setAngle(describeAt[k]);
        computeColorSift(&colour, record);
        out.push_back(record);
        // The angle file holds the first dominant angle in modes 0 and 1, even though mode 0
        // described the region at 0; in the other modes it holds the angle used.
        angles.push_back(angleMode == 0 || angleMode == 1 ? dominant[0] : describeAt[k]);
      }
    }
  } else if (descriptor == "color-hist") {
    length = color_hist_length;
    for (FeatureDescriptor* region : regions) {
      auto* record = new FeatureDescriptor();
      record->copy(region);
      // The vector has to exist before computeColorDesc fills it; the colour SIFT branch makes no
      // such call.
      record->allocVec(color_hist_length);
      computeColorDesc(&colour, record);
      out.push_back(record);
      angles.push_back(0.0f);
    }
  } else {
    length = clbp_length;
    Params params;
    params.put("feature_type.int", static_cast<double>(DCLBP));
    // The value -1 of the cases means no limit, which the library is told as infinity.
    params.put("max_clbp_scale.float", maxScale > 0 ? maxScale : std::numeric_limits<double>::infinity());
    // extractColorLBP appends its records behind the input regions, so the old size marks where
    // the new ones begin.
    const std::size_t first = regions.size();
    // No stream is passed to this call, so what it prints to standard output is caught and dropped
    // to keep the test log readable.
    testing::internal::CaptureStdout();
    // Counting is direct here and automatic in the tool, so equal files also show that both ways
    // of counting agree on this image.
    extractColorLBP(&colour, &grey, regions, &params, ClbpCounting::direct);
    testing::internal::GetCapturedStdout();
    out.assign(regions.begin() + static_cast<long>(first), regions.end());
    // Cutting the list back leaves each new record in out alone; otherwise the two
    // deleteDescriptors calls below would free it twice.
    regions.resize(first);
    angles.assign(out.size(), 0.0f);
  }
  std::ostringstream text, angleText;
  // The two header lines are the number of values per record and the number of records.
  text << length << "\n" << out.size() << "\n";
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k]->writeCommon(text);
    angleText << angles[k] << " " << out[k]->getScale() << "\n";
  }
  output = text.str();
  angleFile = angleText.str();
  deleteDescriptors(out);
  deleteDescriptors(regions);
}

TEST_F(ColorCommandTest, EveryDescriptorMatchesTheLibrary) {
  // A maxScale of -1 means that --max-scale is left off the command line.
  struct Case { const char* name; const char* descriptor; int angleMode; float maxScale; };
  const Case cases[] = {
      {"sift_upright", "color-sift", 0, -1},  {"sift_first_angle", "color-sift", 1, -1},
      {"sift_every_angle", "color-sift", 2, -1}, {"sift_negative_mode", "color-sift", -1, -1},
      {"hist", "color-hist", 0, -1},          {"clbp", "clbp", 0, -1},
      {"clbp_max_scale", "clbp", 0, 5.5f},
  };
  const std::string regionFirstFields = "18.2 15.7 0.04 0 0.04 ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--descriptor", c.descriptor};
    if (c.maxScale > 0) {
      args.push_back("--max-scale");
      args.push_back(std::to_string(c.maxScale));
    }
    // The mode "-1" begins with a single dash, so the parser keeps it as a positional word and
    // does not take it for an option.
    for (const std::string& word : {std::to_string(c.angleMode), path("image.ppm"), path("image.regions"), path("out")})
      args.push_back(word);
    const ToolRun result = run(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::string expected, expectedAngles;
    reference(c.descriptor, c.angleMode, c.maxScale, path("image.ppm"), path("image.regions"),
              expected, expectedAngles);
    const std::string output = readFile(path("out"));
    EXPECT_EQ(output, expected);
    EXPECT_EQ(readFile(path("out.angle")), expectedAngles);
    // Each line carries its region's own ellipse, not a circle.
    const std::vector<std::string> outputLines = lines(output);
    ASSERT_GE(outputLines.size(), 3u);
    EXPECT_EQ(outputLines[2].rfind(regionFirstFields, 0), 0u) << outputLines[2];
    // The progress text opens with the region file's name, the number 6 on the next line being the
    // count of regions read.
    EXPECT_EQ(result.out.rfind(path("image.regions") + "\n6\n", 0), 0u);
    EXPECT_NE(result.out.find("DONE \n"), std::string::npos);
  }
}

// Counts that show the roads: one record per region (histograms), one per orientation
// (colour SIFT in mode 2), and for clbp the repeated centre and the scale limit skipped
// (scales 5, 4.88, 3.16, 5.6, 2, 20).
// Regions shared among threads: the files and the progress text are those of one
// thread, for every thread count.
TEST_F(ColorCommandTest, EveryThreadCountWritesTheSameBytes) {
  std::ostringstream many;
  many << "1.0\n300\n";
  // 300 regions make five groups of at most 64, the last with 44, so threads really share work.
  // Centres stay within columns 2 to 37 and rows 2 to 29, inside the picture, and a * c is at
  // least 0.0006 against a b * b of at most 0.000016, so the ellipses are proper ones.
  for (int k = 0; k < 300; ++k)
    many << 2 + (k * 7) % 36 << " " << 2 + (k * 11) % 28 << " " << 0.02 + 0.01 * (k % 5) << " "
         << 0.002 * (k % 3) << " " << 0.03 + 0.01 * (k % 4) << "\n";
  std::ofstream(path("many.regions")) << many.str();
  // clbp is left out because describeColorLbp takes no thread count.
  for (const char* descriptor : {"color-sift", "color-hist"}) {
    SCOPED_TRACE(descriptor);
    const ToolRun single = run({"--threads", "1", "--descriptor", descriptor, "2",
                                path("image.ppm"), path("many.regions"), path("one")});
    ASSERT_EQ(single.status, 0) << single.err;
    for (const char* threads : {"2", "3", "0"}) {
      SCOPED_TRACE(threads);
      const ToolRun shared = run({"--threads", threads, "--descriptor", descriptor, "2",
                                  path("image.ppm"), path("many.regions"), path("shared")});
      ASSERT_EQ(shared.status, 0) << shared.err;
      EXPECT_EQ(readFile(path("shared")), readFile(path("one")));
      EXPECT_EQ(readFile(path("shared.angle")), readFile(path("one.angle")));
      // Standard output includes the progress text, so this fails if groups report in the order
      // they finish instead of region order.
      EXPECT_EQ(shared.out, single.out);
    }
  }
}

TEST_F(ColorCommandTest, RecordCounts) {
  struct Case { const char* descriptor; const char* maxScale; int length; int count; };
  // For clbp, the first two regions share the whole-number centre 18 15, so 6 regions give 5
  // records; a limit of 5.5 also drops scales 5.6 and 20, which leaves 3.
  const Case cases[] = {{"color-hist", nullptr, 125, 6}, {"clbp", nullptr, 128, 5},
                        {"clbp", "5.5", 128, 3}, {"color-sift", nullptr, 108, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.descriptor) + (c.maxScale ? c.maxScale : ""));
    std::vector<std::string> args = {"--descriptor", c.descriptor};
    if (c.maxScale != nullptr) {
      args.push_back("--max-scale");
      args.push_back(c.maxScale);
    }
    // Mode 1 gives colour SIFT one record per region, hence 6; mode 2 could give more.
    for (const std::string& word : {std::string("1"), path("image.ppm"), path("image.regions"), path("out")})
      args.push_back(word);
    ASSERT_EQ(run(args).status, 0);
    const std::vector<std::string> outputLines = lines(readFile(path("out")));
    ASSERT_GE(outputLines.size(), 2u);
    EXPECT_EQ(outputLines[0], std::to_string(c.length));
    EXPECT_EQ(outputLines[1], std::to_string(c.count));
    EXPECT_EQ(outputLines.size(), static_cast<std::size_t>(c.count) + 2);
    EXPECT_EQ(lines(readFile(path("out.angle"))).size(), static_cast<std::size_t>(c.count));
  }
}

// A grey image is described as three equal planes.
TEST_F(ColorCommandTest, GreyImageIsThreeEqualPlanes) {
  {
    // Both streams live in this inner block, so they are closed and complete before the tool opens
    // the files.
    std::ofstream grey(path("grey.pgm"), std::ios::binary), colour(path("grey.ppm"), std::ios::binary);
    grey << "P5\n" << image_width << " " << image_height << "\n255\n";
    colour << "P6\n" << image_width << " " << image_height << "\n255\n";
    for (int r = 0; r < image_height; ++r)
      for (int c = 0; c < image_width; ++c) {
        // The value may turn negative where char is signed, but the same byte goes to both files.
        const char v = static_cast<char>((r * 13 + c * 7) % 256);
        grey.put(v);
        for (int k = 0; k < 3; ++k) colour.put(v);
      }
  }
  for (const char* descriptor : {"color-sift", "color-hist", "clbp"}) {
    SCOPED_TRACE(descriptor);
    ASSERT_EQ(run({"--descriptor", descriptor, "2", path("grey.pgm"), path("image.regions"), path("a")}).status, 0);
    ASSERT_EQ(run({"--descriptor", descriptor, "2", path("grey.ppm"), path("image.regions"), path("b")}).status, 0);
    EXPECT_EQ(readFile(path("a")), readFile(path("b")));
    EXPECT_EQ(readFile(path("a.angle")), readFile(path("b.angle")));
  }
}

// A degenerate ellipse still gets its line, with a zero ellipse and zero values instead
// of "inf" or "nan".
TEST_F(ColorCommandTest, DegenerateRegionWritesNoNonFiniteNumber) {
  std::ofstream(path("degenerate.regions")) << "1.0\n2\n10 10 0 0 0\n20 12 0.04 0 0.04\n";
  for (const char* descriptor : {"color-sift", "color-hist", "clbp"}) {
    SCOPED_TRACE(descriptor);
    const ToolRun result =
        run({"--descriptor", descriptor, "2", path("image.ppm"), path("degenerate.regions"), path("out")});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string output = readFile(path("out")) + readFile(path("out.angle"));
    EXPECT_EQ(output.find("nan"), std::string::npos) << output;
    EXPECT_EQ(output.find("inf"), std::string::npos) << output;
  }
  // Only the histogram run is examined line by line: it gives one record per region whatever the
  // region looks like, so the line of the degenerate one is known.
  const std::vector<std::string> histLines = [&] {
    run({"--descriptor", "color-hist", "0", path("image.ppm"), path("degenerate.regions"), path("out")});
    return lines(readFile(path("out")));
  }();
  ASSERT_EQ(histLines.size(), 4u);
  // After the centre 10 10 come three zeros for the ellipse and the first three histogram values.
  EXPECT_EQ(histLines[2].rfind("10 10 0 0 0 0 0 0", 0), 0u) << histLines[2];
}

// The classic road's statuses and messages; no file is left behind on failure.
TEST_F(ColorCommandTest, FailuresExitWithStatus1) {
  // stream tells which captured output, "err" or the standard one, must contain message.
  struct Case { const char* name; std::string image, regions, output, stream, message; };
  const Case cases[] = {
      {"missing_regions", path("image.ppm"), path("none.regions"), path("out"), "err",
       "error: cannot open region file " + path("none.regions") + ": No such file or directory\n"},
      {"missing_image", path("none.png"), path("image.regions"), path("out"), "err",
       "error: cannot read image " + path("none.png") + ": No such file or directory\n"},
      {"unwritable_output", path("image.ppm"), path("image.regions"), path("no/such/dir/out"), "err",
       "error: cannot write " + path("no/such/dir/out") + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    for (const char* descriptor : {"color-sift", "color-hist", "clbp"}) {
      SCOPED_TRACE(std::string(c.name) + " " + descriptor);
      const ToolRun result = run({"--descriptor", descriptor, "0", c.image, c.regions, c.output});
      EXPECT_EQ(result.status, 1);
      const std::string& stream = c.stream == "err" ? result.err : result.out;
      EXPECT_NE(stream.find(c.message), std::string::npos) << stream;
      EXPECT_FALSE(fileExists(c.output));
      EXPECT_FALSE(fileExists(c.output + ".angle"));
    }
  }
}

}  // namespace
}  // namespace regdesc
