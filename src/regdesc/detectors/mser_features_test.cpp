#include <gtest/gtest.h>
#include <regdesc/detectors/mser_features.h>
#include <regdesc/detectors/mser_test_util.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/features/mser_file.h>
#include <regdesc/testing/temp_folder.h>

#include <cmath>
#include <string>

namespace regdesc {
namespace {

struct Records {
  FeatureList list;
  ~Records() { deleteDescriptors(list); }
};

// Covariance of the area = pixel-centre covariance + 1/12 per axis.
MserRegion regionWithAreaCovariance(double xx, double xy, double yy) {
  MserRegion region;
  region.x = 10.5;
  region.y = 20.25;
  region.area = 100;
  region.xx = xx - 1.0 / 12;
  region.xy = xy;
  region.yy = yy - 1.0 / 12;
  return region;
}

// F F = 4 K^2 C with F symmetric: axis-aligned and rotated covariances.
TEST(MserFrame, SquaresToTheMagnifiedCovariance) {
  const MserFrame axes = mserFrame(regionWithAreaCovariance(9, 0, 1), 1.0f);
  EXPECT_NEAR(axes.f11, 6.0, 1e-12);
  EXPECT_NEAR(axes.f12, 0.0, 1e-12);
  EXPECT_NEAR(axes.f22, 2.0, 1e-12);
  const double cxx = 5, cxy = -2, cyy = 3;
  const float radius = 2.5f;
  const MserFrame f = mserFrame(regionWithAreaCovariance(cxx, cxy, cyy), radius);
  const double k2 = 4 * radius * radius;
  EXPECT_NEAR(f.f11 * f.f11 + f.f12 * f.f12, k2 * cxx, 1e-9);
  EXPECT_NEAR(f.f11 * f.f12 + f.f12 * f.f22, k2 * cxy, 1e-9);
  EXPECT_NEAR(f.f12 * f.f12 + f.f22 * f.f22, k2 * cyy, 1e-9);
  EXPECT_GT(f.f11, 0);
  EXPECT_GT(f.f22, 0);
}

// A one-pixel-wide line still has a proper ellipse: the pixel squares give it width.
TEST(MserFrame, LineOfPixelsIsNotDegenerate) {
  MserRegion line;
  line.area = 61;
  line.xx = (61.0 * 61 - 1) / 12;  // 61 consecutive columns
  const MserFrame f = mserFrame(line, 1.0f);
  EXPECT_NEAR(f.f22, 2 * std::sqrt(1.0 / 12), 1e-12);
  EXPECT_NEAR(f.f11, 61 / std::sqrt(3.0), 1e-9);
}

TEST(AppendMserFeatures, DiscGivesItsCircleAtEveryRadiusFactor) {
  GreyPicture picture(64, 64, 20);
  const double radius = 12;
  picture.fillDisc(31, 33, radius, 200);
  std::vector<MserRegion> regions;
  std::string error;
  ASSERT_TRUE(detectMserRegions(picture.levels.data(), 64, 64, MserOptions(), regions, error));
  ASSERT_EQ(regions.size(), 1u);
  for (const float k : {1.0f, 3.0f}) {
    SCOPED_TRACE(k);
    Records records;
    records.list.push_back(new FeatureDescriptor());  // appended after what is there
    appendMserFeatures(regions, k, records.list);
    ASSERT_EQ(records.list.size(), 2u);
    const FeatureDescriptor& r = *records.list[1];
    EXPECT_EQ(r.getX(), 31.0f);
    EXPECT_EQ(r.getY(), 33.0f);
    // Within the digitisation of the disc (441 pixels for an area of 452).
    EXPECT_NEAR(r.getScale(), k * radius, 0.015 * k * radius);
    EXPECT_FLOAT_EQ(r.getMi11(), 1.0f);
    EXPECT_EQ(r.getMi12(), 0.0f);
    EXPECT_EQ(r.getMi21(), 0.0f);
    EXPECT_FLOAT_EQ(r.getMi22(), 1.0f);
    EXPECT_EQ(static_cast<unsigned>(r.getType()), mser_region_kind);
    EXPECT_EQ(r.getExtr(), mser_bright_extr);
    EXPECT_EQ(r.getAngle(), angle_unset);
  }
}

// Bright and dark regions, one of them an ellipse tilted by 30 degrees.
std::vector<MserRegion> mixedRegions() {
  GreyPicture picture(120, 90, 128);
  picture.fillDisc(30, 30, 9, 250);
  picture.fillRectangle(70, 10, 100, 25, 5);
  const double angle = M_PI / 6, a = 18, b = 7;
  for (unsigned r = 0; r < 90; ++r) {
    for (unsigned c = 0; c < 120; ++c) {
      const double dx = c - 60.3, dy = r - 60.7;
      const double u = dx * std::cos(angle) + dy * std::sin(angle);
      const double v = -dx * std::sin(angle) + dy * std::cos(angle);
      if (u * u / (a * a) + v * v / (b * b) <= 1) picture.at(c, r) = 40;
    }
  }
  std::vector<MserRegion> regions;
  std::string error;
  EXPECT_TRUE(detectMserRegions(picture.levels.data(), 120, 90, MserOptions(), regions, error));
  return regions;
}

// The file read back gives the records of appendMserFeatures, to 6 significant digits,
// bright ones first (extr 1), then dark ones (extr -1).
TEST(WriteMserFile, ReadsBackAsTheSameRegions) {
  const std::vector<MserRegion> regions = mixedRegions();
  ASSERT_EQ(regions.size(), 3u);
  const float radius = 2.0f;
  test::TempFile file;
  std::string error;
  ASSERT_TRUE(writeMserFile(file.path(), regions, radius, error)) << error;
  Records expected, read;
  appendMserFeatures(regions, radius, expected.list);
  loadMSERFeatures(file.path(), read.list);
  ASSERT_EQ(read.list.size(), expected.list.size());
  EXPECT_EQ(read.list[0]->getExtr(), mser_bright_extr);
  EXPECT_EQ(read.list[1]->getExtr(), mser_dark_extr);
  EXPECT_EQ(read.list[2]->getExtr(), mser_dark_extr);
  for (std::size_t i = 0; i < read.list.size(); ++i) {
    SCOPED_TRACE(i);
    const FeatureDescriptor& e = *expected.list[i];
    const FeatureDescriptor& r = *read.list[i];
    EXPECT_EQ(r.getExtr(), e.getExtr());
    EXPECT_NEAR(r.getX(), e.getX(), 1e-5 * e.getX());
    EXPECT_NEAR(r.getY(), e.getY(), 1e-5 * e.getY());
    EXPECT_NEAR(r.getScale(), e.getScale(), 1e-5 * e.getScale());
    EXPECT_NEAR(r.getMi11(), e.getMi11(), 1e-5);
    EXPECT_NEAR(r.getMi12(), e.getMi12(), 1e-5);
    EXPECT_NEAR(r.getMi21(), e.getMi21(), 1e-5);
    EXPECT_NEAR(r.getMi22(), e.getMi22(), 1e-5);
  }
  // The dark rectangle (level 5) comes before the dark tilted ellipse (level 40): a
  // rectangle of 30 x 15 has semi-axes 2 sigma = 30 / sqrt(3) and 15 / sqrt(3).
  EXPECT_NEAR(expected.list[1]->getScale(), radius * std::sqrt(30.0 * 15.0 / 3), 1e-3);
  // The tilted ellipse: axes 18 and 7 (times the radius factor), major axis at 30 degrees.
  const FeatureDescriptor& tilted = *expected.list[2];
  EXPECT_NEAR(tilted.getScale(), radius * std::sqrt(18.0 * 7.0), 0.02 * tilted.getScale());
  EXPECT_GT(tilted.getMi12(), 0.3f);
  // One record per line: count, record, count, two records.
  const std::string text = file.contents();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5);
  EXPECT_EQ(text.substr(0, 2), "1\n");
}

// The common text format written from the records holds the moment ellipse times K:
// a b c = (4 K^2 C)^-1.
TEST(AppendMserFeatures, CommonFormatEllipseIsTheMomentEllipseTimesK) {
  const std::vector<MserRegion> regions = mixedRegions();
  const float radius = 3.0f;
  Records records;
  appendMserFeatures(regions, radius, records.list);
  test::TempFile file;
  writeFeatures(records.list, file.path(), 1);
  std::istringstream text(file.contents());
  int dimension, count;
  text >> dimension >> count;
  ASSERT_EQ(count, static_cast<int>(regions.size()));
  for (const MserRegion& region : regions) {
    float x, y;
    double a, b, c;
    ASSERT_TRUE(text >> x >> y >> a >> b >> c);
    const double k2 = 4.0 * radius * radius;
    const double g11 = k2 * (region.xx + 1.0 / 12), g12 = k2 * region.xy;
    const double g22 = k2 * (region.yy + 1.0 / 12), det = g11 * g22 - g12 * g12;
    EXPECT_NEAR(a, g22 / det, 1e-5 * std::fabs(g22 / det));
    EXPECT_NEAR(b, -g12 / det, 1e-5 * std::fabs(g22 / det));
    EXPECT_NEAR(c, g11 / det, 1e-5 * std::fabs(g11 / det));
  }
}

TEST(WriteMserFile, NoRegionsAndUnwritablePath) {
  test::TempFile file;
  std::string error;
  ASSERT_TRUE(writeMserFile(file.path(), {}, 1.0f, error));
  EXPECT_EQ(file.contents(), "0\n0\n");
  const std::string path = test::unopenablePath();
  EXPECT_FALSE(writeMserFile(path.c_str(), mixedRegions(), 1.0f, error));
  EXPECT_EQ(error, "cannot write MSER file " + path);
}

}  // namespace
}  // namespace regdesc
