// The verify command and match --verify end to end: synthetic descriptor files of a plane
// seen twice (regions and angles written by the test), and the example viewpoint pair
// through the whole chain.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/evaluation/homography.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

namespace fs = std::filesystem;

const std::string examples = REGDESC_SOURCE_DIR "/examples/";


// Largest distance between the corners and centre of an 800 x 600 image mapped by a and b.
double largestCornerDifference(const Homography& a, const Homography& b) {
  double largest = 0;
  for (const auto& corner : {std::pair{0.0, 0.0}, {800.0, 0.0}, {0.0, 600.0}, {800.0, 600.0}, {400.0, 300.0}}) {
    double ax, ay, bx, by;
    EXPECT_TRUE(mapPoint(a, corner.first, corner.second, ax, ay));
    EXPECT_TRUE(mapPoint(b, corner.first, corner.second, bx, by));
    largest = std::fmax(largest, std::hypot(ax - bx, ay - by));
  }
  return largest;
}

// Writes desc1, desc2 (with their angle files) and the matches file m.txt: 60 regions of
// a plane under h (circles of radius 4 at angle 0 in image 1, their images under the
// local affine map in image 2, at the angle that follows), matched as 40 inliers
// followed by 20 wrong pairs. Descriptor values are placeholders.
class VerifyCommandTest : public ToolFolderTest {
 protected:
  void writePlaneScene(const Homography& h, bool withAngles) const;
};

void VerifyCommandTest::writePlaneScene(const Homography& h, bool withAngles) const {
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> x(50, 750), y(50, 550);
  std::ostringstream d1, d2, a1, a2, m;
  constexpr int count = 60, inliers = 40;
  d1 << "2\n" << count << "\n";
  d2 << "2\n" << count << "\n";
  d1.precision(10);
  d2.precision(10);
  for (int k = 0; k < count; ++k) {
    const double px = x(random), py = y(random);
    double u = 0, v = 0;
    mapPoint(h, px, py, u, v);
    const double w = h.h[2][0] * px + h.h[2][1] * py + h.h[2][2];
    const double j[4] = {(h.h[0][0] - u * h.h[2][0]) / w, (h.h[0][1] - u * h.h[2][1]) / w,
                         (h.h[1][0] - v * h.h[2][0]) / w, (h.h[1][1] - v * h.h[2][1]) / w};
    // Circle E1 = I / 16 maps to E2 = J^-T E1 J^-1 = (J J^T)^-1 / 16; its disc turns by the
    // rotation of the polar decomposition of J.
    const double jjt[3] = {j[0] * j[0] + j[1] * j[1], j[0] * j[2] + j[1] * j[3], j[2] * j[2] + j[3] * j[3]};
    const double det = jjt[0] * jjt[2] - jjt[1] * jjt[1];
    const double e2[3] = {jjt[2] / det / 16, -jjt[1] / det / 16, jjt[0] / det / 16};
    const double turn = std::atan2(j[2] - j[1], j[0] + j[3]);
    d1 << px << " " << py << " 0.0625 0 0.0625 " << k << " 1\n";
    d2 << u << " " << v << " " << e2[0] << " " << e2[1] << " " << e2[2] << " " << k << " 2\n";
    a1 << "0 4\n";
    a2 << turn << " 4\n";
  }
  m << count << "\n";
  for (int k = 0; k < count; ++k) {
    const int other = k < inliers ? k : (k * 7 + 3) % count;
    m << k << " " << other << " " << 0.01 * k << " " << 1 << "\n";
  }
  writeText("desc1", d1.str());
  writeText("desc2", d2.str());
  if (withAngles) {
    writeText("desc1.angle", a1.str());
    writeText("desc2.angle", a2.str());
  }
  writeText("m.txt", m.str());
}

Homography sceneHomography() {
  Homography h;
  const double m[3][3] = {{0.9, 0.1, 30}, {-0.05, 1.02, 12}, {1e-4, -5e-5, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h.h[r][c] = m[r][c];
  return h;
}

// verify writes the inliers in the matches format and the model beside them, prints the
// count, and gives the same bytes for every thread count, with affine maps or without.
TEST_F(VerifyCommandTest, WritesInliersAndModel) {
  const Homography truth = sceneHomography();
  for (bool withAngles : {true, false}) {
    SCOPED_TRACE(withAngles ? "affine" : "points");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    writePlaneScene(truth, withAngles);
    const ToolRun one = run({"verify", "--threads", "1", "desc1", "desc2", "m.txt", "in1.txt"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, "40 inliers of 60 matches\n");
    EXPECT_EQ(one.err, "");
    const std::vector<std::string> inliers = lines(readFile(path("in1.txt")));
    ASSERT_EQ(inliers.size(), 41u);
    EXPECT_EQ(inliers[0], "40");
    EXPECT_EQ(inliers[1], "0 0 0 1");
    EXPECT_EQ(inliers[40], "39 39 0.39 1");
    Homography model;
    std::string error;
    ASSERT_TRUE(readHomographyFile(path("in1.txt.model").c_str(), model, error)) << error;
    EXPECT_LT(largestCornerDifference(model, truth), 0.05);
    EXPECT_EQ(lines(readFile(path("in1.txt.model"))).size(), 3u);

    const ToolRun two = run({"verify", "--threads", "2", "--seed", "0", "desc1", "desc2", "m.txt", "in2.txt"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(readFile(path("in1.txt")) == readFile(path("in2.txt")));
    EXPECT_TRUE(readFile(path("in1.txt.model")) == readFile(path("in2.txt.model")));
  }
}

// The draw command shows the inliers: they are a matches file.
TEST_F(VerifyCommandTest, DrawShowsTheInliers) {
  writePlaneScene(sceneHomography(), true);
  ASSERT_EQ(run({"verify", "desc1", "desc2", "m.txt", "in.txt"}).status, 0);
  const std::string image = examples + "astronaut.png";
  const ToolRun drawn = run({"draw", "--matches", "in.txt", image, "desc2", image, "desc1", "pair.png"});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_TRUE(fileExists(path("pair.png")));
}

// Every failure is one error line, status 1, and no file.
TEST_F(VerifyCommandTest, FailuresWriteNothing) {
  writePlaneScene(sceneHomography(), true);
  writeText("few.txt", "3\n0 0 0 1\n1 1 0 1\n2 2 0 1\n");
  writeText("short.txt", "5\n0 0 0 1\n");
  writeText("range.txt", "4\n0 0 0 1\n1 1 0 1\n2 2 0 1\n3 99 0 1\n");
  writeText("same.txt", "5\n0 0 0 1\n0 0 0 1\n0 0 0 1\n0 0 0 1\n0 0 0 1\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {"too_few", {"verify", "desc1", "desc2", "few.txt", "out"},
       "error: too few matches to verify: 3 (a homography needs at least 4)\n"},
      {"too_few_fundamental", {"verify", "--model", "fundamental", "desc1", "desc2", "few.txt", "out"},
       "error: too few matches to verify: 3 (a fundamental needs at least 8)\n"},
      {"coincident", {"verify", "desc1", "desc2", "same.txt", "out"},
       "error: degenerate matches: none of 10000 samples gave a homography (coincident or collinear points)\n"},
      {"short_matches", {"verify", "desc1", "desc2", "short.txt", "out"},
       "error: matches file ends before its 5 matches: short.txt\n"},
      {"index_out_of_range", {"verify", "desc1", "desc2", "range.txt", "out"},
       "error: match 3 99 is out of range (60 and 60 descriptors)\n"},
      {"missing_matches", {"verify", "desc1", "desc2", "none.txt", "out"},
       "error: cannot open matches file none.txt\n"},
      {"missing_descriptors", {"verify", "desc1", "nothing", "m.txt", "out"}, "error: "},
      {"bad_model", {"verify", "--model", "plane", "desc1", "desc2", "m.txt", "out"},
       "error: invalid value for --model: plane (homography, fundamental or affine)\n"},
      {"bad_confidence", {"verify", "--confidence", "1", "desc1", "desc2", "m.txt", "out"},
       "error: verification confidence must lie between 0 and 1: 1\n"},
      {"bad_threshold", {"verify", "--threshold", "-2", "desc1", "desc2", "m.txt", "out"},
       "error: invalid value for --threshold: -2\n"},
      {"missing_positional", {"verify", "desc1", "desc2", "m.txt"}, "error: expected "},
      {"match_orphan_option", {"match", "--threshold", "2", "desc1", "desc2", "out"},
       "error: verification options need --verify MODEL\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_FALSE(fileExists(path("out")));
    EXPECT_FALSE(fileExists(path("out.model")));
  }
  // An angle file that does not belong to its descriptor file.
  writeText("desc2.angle", "0 1\n0 1\n");
  const ToolRun wrong = run({"verify", "desc1", "desc2", "m.txt", "out"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "error: angle file desc2.angle holds 2 angles for 60 descriptors\n");
  EXPECT_FALSE(fileExists(path("out")));
}

// match --verify on the example viewpoint pair: the same files as match followed by
// verify, and a homography close to the true one.
TEST_F(VerifyCommandTest, MatchVerifyEqualsMatchThenVerify) {
  const std::string image1 = examples + "astronaut.png", image2 = examples + "astronaut_view2.png";
  for (const char* view : {"1", "2"}) {
    const ToolRun described = run({"--detector", "hessian-affine", "--max-regions", "600", "--descriptor", "sift", "2",
                                   std::string(view) == "1" ? image1 : image2, "-", std::string("v") + view + ".sift"});
    ASSERT_EQ(described.status, 0) << described.err;
    ASSERT_TRUE(fileExists(path(std::string("v") + view + ".sift.angle")));
  }
  ASSERT_EQ(run({"match", "--ratio", "0.8", "v1.sift", "v2.sift", "all.txt"}).status, 0);
  const ToolRun verified = run({"verify", "v1.sift", "v2.sift", "all.txt", "in.txt"});
  ASSERT_EQ(verified.status, 0) << verified.err;
  const ToolRun both = run({"match", "--ratio", "0.8", "--verify", "homography", "v1.sift", "v2.sift", "both.txt"});
  ASSERT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.out, verified.out);
  EXPECT_TRUE(readFile(path("in.txt")) == readFile(path("both.txt")));
  EXPECT_TRUE(readFile(path("in.txt.model")) == readFile(path("both.txt.model")));

  Homography model, truth;
  std::string error;
  ASSERT_TRUE(readHomographyFile(path("in.txt.model").c_str(), model, error)) << error;
  ASSERT_TRUE(readHomographyFile((examples + "astronaut_view2.homography").c_str(), truth, error)) << error;
  double largest = 0;
  for (const auto& corner : {std::pair{0.0, 0.0}, {511.0, 0.0}, {0.0, 511.0}, {511.0, 511.0}}) {
    double ax, ay, bx, by;
    ASSERT_TRUE(mapPoint(model, corner.first, corner.second, ax, ay));
    ASSERT_TRUE(mapPoint(truth, corner.first, corner.second, bx, by));
    largest = std::fmax(largest, std::hypot(ax - bx, ay - by));
  }
  EXPECT_LT(largest, 3.0);

  // evaluate --estimated reports the mean corner error of the model.
  const ToolRun evaluated = run({"evaluate", "--homography", examples + "astronaut_view2.homography", "--estimated",
                                 "in.txt.model", "--out", "eval", image1, "v1.sift", image2, "v2.sift"});
  ASSERT_EQ(evaluated.status, 0) << evaluated.err;
  const std::size_t at = evaluated.out.find(", corner error ");
  ASSERT_NE(at, std::string::npos) << evaluated.out;
  const double cornerError = std::stod(evaluated.out.substr(at + 15));
  EXPECT_LE(cornerError, largest);
  EXPECT_GT(cornerError, 0);
  const std::string summary = readFile(path("eval/summary.json"));
  EXPECT_NE(summary.find("\"homography_estimate\": {\"mean_corner_error\": "), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"within\": {\"1\": "), std::string::npos) << summary;
  EXPECT_NE(summary.find("\"role\": \"estimated_homography\""), std::string::npos);
  const ToolRun bad = run({"evaluate", "--homography", examples + "astronaut_view2.homography", "--estimated",
                           "none.model", "--out", "eval2", image1, "v1.sift", image2, "v2.sift"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_FALSE(fs::exists(path("eval2/summary.json")));

  const int inliers = std::stoi(lines(readFile(path("in.txt")))[0]);
  EXPECT_GT(inliers, 30);
  EXPECT_EQ(verified.out.rfind(std::to_string(inliers) + " inliers of ", 0), 0u);
}

}  // namespace
}  // namespace regdesc
