// Affine invariance on a real photograph: the camera image warped by a known affine map
// with the library's own resampling, its regions mapped through the same map. Every
// region is described in both images (one descriptor per region, at its first dominant
// orientation) by the classic road and by the region pipeline's SIFT; the share of
// regions whose nearest neighbour in the warped image is their own partner measures how
// well each road survives the viewpoint change.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <string>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/image/image_content.h>
#include <regdesc/tool/compute_desc.h>
#include <regdesc/tool/describe_command.h>

namespace regdesc {
namespace {

// The warp: a warped pixel v (relative to the image centre) shows the source at
// centre + M v. M rotates by 25 degrees and stretches one axis by 1.3 and the other by
// 0.8, a strong change of viewpoint.
struct AffineMap {
  double m11, m12, m21, m22;
};

AffineMap warpMatrix() {
  const double a = 25 * 3.14159265358979 / 180;
  const double sx = 1.3, sy = 0.8;
  return {std::cos(a) * sx, -std::sin(a) * sy, std::sin(a) * sx, std::cos(a) * sy};
}

void writePgm(const std::string& path, const ImageContent& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << image.width << " " << image.height << "\n255\n";
  for (unsigned r = 0; r < image.height; ++r)
    for (unsigned c = 0; c < image.width; ++c) {
      const float v = std::round(image.floatGray[r][c]);
      out.put(static_cast<char>(static_cast<int>(std::fmin(255.0f, std::fmax(0.0f, v)))));
    }
}

// Regions in the warped image: centres through the inverse map, ellipse E' = M^T E M.
// (centreX, centreY) is the source point the warped image's centre (targetX, targetY) shows.
void writeMappedRegions(const std::string& source, const std::string& target, const AffineMap& m,
                        double centreX, double centreY, double targetX, double targetY) {
  std::ifstream in(source);
  std::ofstream out(target);
  double header;
  int count;
  in >> header >> count;
  out << "1.0\n" << count << "\n";
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  for (int k = 0; k < count; ++k) {
    double x, y, a, b, c;
    in >> x >> y >> a >> b >> c;
    const double dx = x - centreX, dy = y - centreY;
    const double vx = (m.m22 * dx - m.m12 * dy) / det, vy = (-m.m21 * dx + m.m11 * dy) / det;
    // E = [a b; b c]; E' = M^T E M.
    const double e11 = a * m.m11 + b * m.m21, e12 = a * m.m12 + b * m.m22;
    const double e21 = b * m.m11 + c * m.m21, e22 = b * m.m12 + c * m.m22;
    const double na = m.m11 * e11 + m.m21 * e21, nb = m.m11 * e12 + m.m21 * e22;
    const double nc = m.m12 * e12 + m.m22 * e22;
    out.precision(9);
    out << targetX + vx << " " << targetY + vy << " " << na << " " << nb << " " << nc << "\n";
  }
}

// Share of records k of a whose nearest record of b (squared distance) is b's record k.
double trueNeighbourShare(const std::string& aPath, const std::string& bPath) {
  FeatureList a, b;
  loadFeatures(aPath.c_str(), a, 1);
  loadFeatures(bPath.c_str(), b, 1);
  EXPECT_EQ(a.size(), b.size());
  std::size_t found = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    std::size_t best = 0;
    double bestDistance = 1e300;
    for (std::size_t j = 0; j < b.size(); ++j) {
      double d = 0;
      for (int i = 0; i < a[k]->getSize(); ++i) {
        const double e = a[k]->vec[i] - b[j]->vec[i];
        d += e * e;
      }
      if (d < bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    found += best == k;
  }
  const double share = a.empty() ? 0 : static_cast<double>(found) / a.size();
  deleteDescriptors(a);
  deleteDescriptors(b);
  return share;
}

TEST(RegionPipelineInvariance, PipelineSiftSurvivesAnAffineWarpBetter) {
  const std::string source = std::string(REGDESC_SOURCE_DIR) + "/examples/";
  const std::string dir = testing::TempDir();
  ImageContent photo((source + "camera.png").c_str());
  ASSERT_GT(photo.size, 0u);
  photo.toGRAY();
  photo.char2float();
  const AffineMap m = warpMatrix();
  const float centreX = static_cast<float>(photo.width / 2), centreY = static_cast<float>(photo.height / 2);
  ImageContent warped(photo.height, photo.width, "float");
  warped.interpolate(&photo, centreX, centreY, static_cast<float>(m.m11), static_cast<float>(m.m12),
                     static_cast<float>(m.m21), static_cast<float>(m.m22));
  // interpolate puts the source centre at the destination's sample (hw, hh): the middle
  // one, or the one before the middle for an even side.
  const double targetX = photo.width / 2 - (photo.width % 2 == 0 ? 1 : 0);
  const double targetY = photo.height / 2 - (photo.height % 2 == 0 ? 1 : 0);
  const std::string warpedImage = dir + "invariance_warped.pgm";
  const std::string warpedRegions = dir + "invariance_warped.regions";
  writePgm(warpedImage, warped);
  writeMappedRegions(source + "camera.regions", warpedRegions, m, centreX, centreY, targetX,
                     targetY);

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const std::string classicA = dir + "invariance_classic_a", classicB = dir + "invariance_classic_b";
  const std::string pipelineA = dir + "invariance_pipeline_a", pipelineB = dir + "invariance_pipeline_b";
  int status = runDescriptorTool((source + "camera.regions").c_str(), (source + "camera.png").c_str(),
                                 classicA.c_str(), 1);
  status |= runDescriptorTool(warpedRegions.c_str(), warpedImage.c_str(), classicB.c_str(), 1);
  CommandLine line;
  line.descriptor = "sift";
  line.angleMode = 1;
  line.image = source + "camera.png";
  line.regions = source + "camera.regions";
  line.output = pipelineA;
  RunContext context;
  status |= runDescribeCommand(line, context);
  line.image = warpedImage;
  line.regions = warpedRegions;
  line.output = pipelineB;
  status |= runDescribeCommand(line, context);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0);

  const double classic = trueNeighbourShare(classicA, classicB);
  const double pipeline = trueNeighbourShare(pipelineA, pipelineB);
  std::cout << "true nearest neighbours: classic road " << classic << ", region pipeline "
            << pipeline << std::endl;
  EXPECT_GT(pipeline, classic + 0.1);
}

}  // namespace
}  // namespace regdesc
