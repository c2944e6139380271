// The export command against COLMAP itself: COLMAP verifies the matches of a database
// regdesc wrote, and its mapper registers every view of a plane from one. Skipped, with a
// message, when colmap is not on PATH.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <regdesc/evaluation/homography.h>
#include <regdesc/image/image_content.h>
#include <regdesc/image/image_files.h>
#include <regdesc/interchange/colmap_database.h>
#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

bool haveColmap() { return std::system("command -v colmap > /dev/null 2>&1") == 0; }

// Runs colmap headless on the CPU; the log goes to dir/colmap.log.
int runColmap(const std::string& dir, const std::string& words) {
  const std::string command = "cd '" + dir + "' && QT_QPA_PLATFORM=offscreen colmap " + words +
                              " >> colmap.log 2>&1 < /dev/null";
  return std::system(command.c_str());
}

class ColmapExport : public ToolFolderTest {
 protected:
  void SetUp() override {
    if (!haveColmap()) GTEST_SKIP() << "colmap is not on PATH: the COLMAP tests are skipped";
    ToolFolderTest::SetUp();
  }
  // detect, describe (sift, first orientation) into NAME.sift and NAME.sift.angle.
  void describe(const std::string& image, const std::string& name) {
    ASSERT_EQ(run({"detect", "--quiet", "--max-regions", "1500", image, name + ".regions"}).status, 0);
    const ToolRun described = run({"--quiet", "--descriptor", "sift", "1", image, name + ".regions", name + ".sift"});
    ASSERT_EQ(described.status, 0) << described.err;
  }
  void match(const std::string& a, const std::string& b) {
    const ToolRun matched = run({"match", "--quiet", "--ratio", "0.8", a + ".sift", b + ".sift", a + "-" + b + ".matches"});
    ASSERT_EQ(matched.status, 0) << matched.err;
  }
};

// COLMAP's geometric verification of our matches on a real pair: most survive, and
// the survivors agree with the pair's known homography. The keypoints COLMAP reads
// are ours shifted by half a pixel.
TEST_F(ColmapExport, ColmapVerifiesOurMatchesOnARealPair) {
  // The real pairs the benchmarks use, kept in the project.
  const std::string data = REGDESC_SOURCE_DIR "/bench/data/real";
  ASSERT_TRUE(fileExists(data + "/box.png")) << data;
  describe(data + "/box.png", "box");
  describe(data + "/box_in_scene.png", "scene");
  match("box", "scene");
  const ToolRun exported = run({"export", "colmap", "--matches", "box.png", "box_in_scene.png", "box-scene.matches",
                                "db.db", data, "box.png", "box.sift", "box_in_scene.png", "scene.sift"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  writeText("pairs.txt", "box.png box_in_scene.png\n");
  ASSERT_EQ(runColmap(folder(), "matches_importer --database_path db.db --match_list_path pairs.txt "
                                "--match_type pairs --SiftMatching.use_gpu 0"),
            0)
      << readFile(path("colmap.log"));

  ColmapDatabase db;
  std::string error;
  ASSERT_TRUE(db.openExisting(path("db.db"), error)) << error;
  std::vector<ColmapMatch> matches;
  ColmapTwoViewGeometry geometry;
  bool found = false;
  ASSERT_TRUE(db.readMatches(1, 2, matches, found, error)) << error;
  ASSERT_TRUE(db.readTwoViewGeometry(1, 2, geometry, found, error)) << error;
  ASSERT_TRUE(found) << "COLMAP wrote no two-view geometry";
  const std::size_t ourMatches = lines(readFile(path("box-scene.matches"))).size() - 1;
  EXPECT_EQ(matches.size(), ourMatches);  // verified, not matched again
  EXPECT_GE(geometry.inliers.size(), 40u);
  std::vector<ColmapKeypoint> keypoints1, keypoints2;
  ASSERT_TRUE(db.readKeypoints(1, keypoints1, error) && db.readKeypoints(2, keypoints2, error)) << error;
  Homography h;
  ASSERT_TRUE(readHomographyFile((data + "/box_to_box_in_scene.homography").c_str(), h, error)) << error;
  std::size_t agreeing = 0;
  for (const ColmapMatch& inlier : geometry.inliers) {
    const ColmapKeypoint &k1 = keypoints1[inlier[0]], &k2 = keypoints2[inlier[1]];
    double x = 0, y = 0;
    // The homography's pixel centres are at integer positions: take COLMAP's half off.
    ASSERT_TRUE(mapPoint(h, k1.x - 0.5, k1.y - 0.5, x, y));
    if (std::hypot(x - (k2.x - 0.5), y - (k2.y - 0.5)) < 5) ++agreeing;
  }
  EXPECT_GE(agreeing * 10, geometry.inliers.size() * 9) << agreeing << " of " << geometry.inliers.size();
}

// Views of a plane textured with a photograph, seen by one pinhole camera (focal
// length 500, 640 x 480) from five places 2.5 units from the plane's centre: the
// photograph's (u, v) lies at ((u - 256) / 256, (v - 256) / 256, 0).
std::array<double, 9> planeView(double yawDegrees, double pitchDegrees) {
  const double yaw = yawDegrees * M_PI / 180, pitch = pitchDegrees * M_PI / 180, distance = 2.5;
  const double centre[3] = {distance * std::sin(yaw) * std::cos(pitch), distance * std::sin(pitch),
                            -distance * std::cos(yaw) * std::cos(pitch)};
  // Rows of R: the camera's x, y and z (towards the plane's centre) axes in the world.
  double z[3] = {-centre[0] / distance, -centre[1] / distance, -centre[2] / distance};
  double x[3] = {z[2], 0, -z[0]};  // (0, 1, 0) x z: horizontal
  const double xn = std::hypot(x[0], x[2]);
  for (double& v : x) v /= xn;
  const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
  const double* rows[3] = {x, y, z};
  const double f = 500, cx = 320, cy = 240, unit = 1.0 / 256;
  // P = K [r1 r2 t] A with t = -R C and A the photograph -> plane map.
  double m[3][3];
  for (int r = 0; r < 3; ++r) {
    const double t = -(rows[r][0] * centre[0] + rows[r][1] * centre[1] + rows[r][2] * centre[2]);
    m[r][0] = rows[r][0] * unit;
    m[r][1] = rows[r][1] * unit;
    m[r][2] = -rows[r][0] - rows[r][1] + t;
  }
  std::array<double, 9> h{};
  const double k[3][3] = {{f, 0, cx}, {0, f, cy}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h[3 * r + c] = k[r][0] * m[0][c] + k[r][1] * m[1][c] + k[r][2] * m[2][c];
  return h;
}

// Renders the view of photo under h (photograph -> view) with bilinear sampling; grey
// 128 off the plane.
void renderView(const ImageContent& photo, const std::array<double, 9>& forward, const std::string& path) {
  Homography h, inverse;
  for (int k = 0; k < 9; ++k) h.h[k / 3][k % 3] = forward[static_cast<std::size_t>(k)];
  ASSERT_TRUE(invertHomography(h, inverse));
  ImageContent view(480, 640, "float", 128.0f);
  for (unsigned r = 0; r < view.height; ++r) {
    for (unsigned c = 0; c < view.width; ++c) {
      double u = 0, v = 0;
      if (!mapPoint(inverse, c, r, u, v) || u < 0 || v < 0 || u >= photo.width - 1.0 || v >= photo.height - 1.0)
        continue;
      const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
      const double du = u - u0, dv = v - v0;
      auto at = [&](int rr, int cc) { return static_cast<double>(photo.floatGray[rr][cc]); };
      view.floatGray[r][c] = static_cast<float>((1 - dv) * ((1 - du) * at(v0, u0) + du * at(v0, u0 + 1)) +
                                                dv * ((1 - du) * at(v0 + 1, u0) + du * at(v0 + 1, u0 + 1)));
    }
  }
  std::string error;
  ASSERT_TRUE(writePngFile(view, path.c_str(), error)) << error;
}

// COLMAP's mapper registers every view of the plane from the database regdesc wrote
// (our keypoints, descriptors and matches; COLMAP verifies and reconstructs).
TEST_F(ColmapExport, MapperRegistersEveryViewOfAPlane) {
  ImageContent photo(REGDESC_SOURCE_DIR "/examples/astronaut.png");
  ASSERT_GT(photo.width, 0u);
  photo.toGRAY();
  photo.char2float();
  const double places[][2] = {{-24, 4}, {-12, -6}, {0, 8}, {12, -4}, {24, 6}};
  std::vector<std::string> names;
  std::filesystem::create_directories(path("views"));
  for (std::size_t k = 0; k < std::size(places); ++k) {
    names.push_back("view" + std::to_string(k) + ".png");
    renderView(photo, planeView(places[k][0], places[k][1]), path("views/" + names.back()));
    describe("views/" + names.back(), "view" + std::to_string(k));
  }
  std::vector<std::string> words = {"export", "colmap", "--single-camera"};
  std::string pairs;
  for (std::size_t a = 0; a < names.size(); ++a) {
    for (std::size_t b = a + 1; b < names.size(); ++b) {
      const std::string first = "view" + std::to_string(a), second = "view" + std::to_string(b);
      match(first, second);
      words.insert(words.end(), {"--matches", names[a], names[b], first + "-" + second + ".matches"});
      pairs += names[a] + " " + names[b] + "\n";
    }
  }
  words.insert(words.end(), {"db.db", "views"});
  for (std::size_t k = 0; k < names.size(); ++k) words.insert(words.end(), {names[k], "view" + std::to_string(k) + ".sift"});
  const ToolRun exported = run(words);
  ASSERT_EQ(exported.status, 0) << exported.err;
  writeText("pairs.txt", pairs);
  ASSERT_EQ(runColmap(folder(), "matches_importer --database_path db.db --match_list_path pairs.txt "
                                "--match_type pairs --SiftMatching.use_gpu 0"),
            0)
      << readFile(path("colmap.log"));
  std::filesystem::create_directories(path("sparse"));
  ASSERT_EQ(runColmap(folder(), "mapper --database_path db.db --image_path views --output_path sparse "
                                "--Mapper.num_threads 2"),
            0)
      << readFile(path("colmap.log"));
  // images.bin starts with the number of registered images (uint64, little-endian).
  std::ifstream images(path("sparse/0/images.bin"), std::ios::binary);
  ASSERT_TRUE(images) << "no reconstruction: " << readFile(path("colmap.log"));
  std::uint64_t registered = 0;
  images.read(reinterpret_cast<char*>(&registered), sizeof registered);
  EXPECT_EQ(registered, names.size());
  EXPECT_FALSE(fileExists(path("sparse/1/images.bin"))) << "the views fell apart into two models";
}

}  // namespace
}  // namespace regdesc
