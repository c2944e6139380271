#include <regdesc/segments/segment_image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

// Three colour planes built from one colour function, with the output images, and the
// segmentation run on them.
struct Segmentation {
  std::unique_ptr<ImageContent> r, g, b, grad, ori, labels;
  std::vector<segment*> regions;
  int numSets = -1;

  Segmentation(int width, int height, const std::function<float(int r, int c)>& value,
               float c = 100.0f, int minSize = 1) {
    const unsigned h = static_cast<unsigned>(height), w = static_cast<unsigned>(width);
    r = std::make_unique<ImageContent>(h, w, "float", 0.0f);
    g = std::make_unique<ImageContent>(h, w, "float", 0.0f);
    b = std::make_unique<ImageContent>(h, w, "float", 0.0f);
    grad = std::make_unique<ImageContent>(h, w, "float", 0.0f);
    ori = std::make_unique<ImageContent>(h, w, "float", 0.0f);
    labels = std::make_unique<ImageContent>(h, w, "float", 0.0f);
    test::fillImage(*r, value);
    test::fillImage(*g, [&](int y, int x) { return 0.5f * value(y, x); });
    test::fillImage(*b, [](int, int) { return 7.0f; });
    segment_image(r.get(), g.get(), b.get(), c, minSize, numSets, grad.get(), ori.get(),
                  labels.get(), regions);
  }
  ~Segmentation() {
    for (segment* s : regions) delete s;
  }
  float label(int x, int y) const { return labels->floatGray[y][x]; }
};

// Number of points of a region whose position is (x, y).
int occurrences(const segment& s, int x, int y) {
  int n = 0;
  for (const edge& p : s.edges) n += p.u == x && p.v == y;
  return n;
}

TEST(SegmentImage, UniformImageIsOneRegion) {
  Segmentation run(20, 16, [](int, int) { return 40.0f; });
  EXPECT_EQ(run.numSets, 1);
  ASSERT_EQ(run.regions.size(), 1u);
  EXPECT_EQ(run.regions[0]->edges.size(), 16u * 12u);  // interior pixels only
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool interior = x >= 2 && x <= 17 && y >= 2 && y <= 13;
      EXPECT_EQ(run.label(x, y), interior ? 1.0f : 0.0f) << x << "," << y;
    }
  }
  // Points in row-major order, each carrying its region number.
  const std::vector<edge>& points = run.regions[0]->edges;
  EXPECT_EQ(points.front().u, 2);
  EXPECT_EQ(points.front().v, 2);
  EXPECT_EQ(points[1].u, 3);
  EXPECT_EQ(points.back().u, 17);
  EXPECT_EQ(points.back().v, 13);
  EXPECT_EQ(points.back().weight, 1.0f);
}

TEST(SegmentImage, GradientAndOrientationOfOnePixel) {
  // Values by column and row; pixel (1, 1) sees right +2, lower +20, lower right +22,
  // upper right -18 in the first plane (and half of it in the second).
  Segmentation run(3, 3, [](int y, int x) { return static_cast<float>(2 * x + 20 * y); });
  const float k = std::sqrt(1.25f);  // distance per unit of the first plane
  const float dR = std::sqrt(4.0f + 1.0f), dD = std::sqrt(400.0f + 100.0f);
  const float dDR = std::sqrt(484.0f + 121.0f), dUR = std::sqrt(324.0f + 81.0f);
  EXPECT_FLOAT_EQ(dR, 2 * k);
  EXPECT_EQ(run.grad->floatGray[1][1], dR + dD + dUR + dDR);
  EXPECT_EQ(run.ori->floatGray[1][1], static_cast<float>(std::atan2(static_cast<double>(dD), static_cast<double>(dR))));
  // Last column: only the lower neighbour exists.
  EXPECT_EQ(run.grad->floatGray[1][2], dD);
  EXPECT_EQ(run.ori->floatGray[1][2], static_cast<float>(M_PI / 2));
}

TEST(SegmentImage, UpperRightAboveLowerRightFlipsTheOrientation) {
  // Rows 100, 0, 30: for pixel (0, 1) the upper right distance exceeds the lower right
  // one, and there is no change to the right.
  Segmentation run(3, 3, [](int y, int) { return y == 0 ? 100.0f : (y == 1 ? 0.0f : 30.0f); });
  EXPECT_EQ(run.ori->floatGray[1][0], -static_cast<float>(M_PI / 2));
  EXPECT_EQ(run.ori->floatGray[2][0], 0.0f);  // the last row has neither
}

TEST(SegmentImage, ZeroConstantJoinsEqualColoursThenSmallSets) {
  // Two halves and one odd pixel at (5, 5).
  auto picture = [](int y, int x) { return y == 5 && x == 5 ? 200.0f : (x < 6 ? 10.0f : 90.0f); };
  {
    Segmentation run(12, 12, picture, 0.0f, 1);
    EXPECT_EQ(run.regions.size(), 3u);
    EXPECT_EQ(run.numSets, 3);
  }
  {
    Segmentation run(12, 12, picture, 0.0f, 2);
    EXPECT_EQ(run.regions.size(), 2u);
    EXPECT_EQ(run.numSets, 2);
    // The odd pixel is nearer in colour to the right half: that edge comes first.
    EXPECT_EQ(run.label(5, 5), run.label(6, 5));
    EXPECT_NE(run.label(5, 5), run.label(4, 5));
  }
}

TEST(SegmentImage, FiveByFiveHasOneInteriorPixel) {
  Segmentation run(5, 5, test::pattern);
  ASSERT_EQ(run.regions.size(), 1u);
  ASSERT_EQ(run.regions[0]->edges.size(), 1u);
  EXPECT_EQ(run.regions[0]->edges[0].u, 2);
  EXPECT_EQ(run.regions[0]->edges[0].v, 2);
  EXPECT_EQ(run.regions[0]->edges[0].weight, 1.0f);
}

TEST(SegmentImage, TooSmallForInteriorPixelsGivesNoRegion) {
  const int sizes[][2] = {{4, 10}, {10, 4}, {1, 1}, {2, 30}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0]);
    Segmentation run(size[0], size[1], test::pattern);
    EXPECT_TRUE(run.regions.empty());
    EXPECT_GE(run.numSets, 1);
  }
}

TEST(SegmentImage, BoundaryPassNeedsFifteenPixels) {
  // Left of column 8 dark, right of it bright: from the centre (7, 7) the point five to
  // the right lies in the bright region.
  struct Case { int side; std::size_t extraPoints; };
  const Case cases[] = {{14, 0}, {15, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    Segmentation run(c.side, c.side, [](int, int x) { return x < 8 ? 0.0f : 200.0f; });
    ASSERT_EQ(run.regions.size(), 2u);
    const int interior = c.side - 4;
    const std::size_t leftInterior = static_cast<std::size_t>(6 * interior);
    const std::size_t rightInterior = static_cast<std::size_t>((interior - 6) * interior);
    EXPECT_EQ(run.regions[0]->edges.size(), leftInterior);
    EXPECT_EQ(run.regions[1]->edges.size(), rightInterior + c.extraPoints);
    if (c.extraPoints == 1) {
      const edge& p = run.regions[1]->edges.back();
      EXPECT_EQ(p.u, 12);
      EXPECT_EQ(p.v, 7);
      EXPECT_EQ(p.weight, 2.0f);
    }
  }
}

TEST(SegmentImage, BoundaryPointsOfTwoRegionsFollowTheirInteriorPoints) {
  Segmentation run(40, 40, [](int, int x) { return x <= 19 ? 30.0f : 180.0f; });
  ASSERT_EQ(run.regions.size(), 2u);
  const segment& left = *run.regions[0];
  const segment& right = *run.regions[1];
  const std::size_t leftInterior = 36 * 18, rightInterior = 36 * 18;
  ASSERT_EQ(left.edges.size(), leftInterior + 26 * 5);
  ASSERT_EQ(right.edges.size(), rightInterior + 26 * 5);
  // In the order of their centres: rows 7 .. 32, then columns.
  std::size_t k = leftInterior;
  for (int y = 7; y <= 32; ++y) {
    for (int x = 15; x <= 19; ++x, ++k) {
      EXPECT_EQ(left.edges[k].u, x);
      EXPECT_EQ(left.edges[k].v, y);
      EXPECT_EQ(left.edges[k].weight, 1.0f);
      EXPECT_EQ(occurrences(left, x, y), 2);
      EXPECT_EQ(right.edges[k].u, x + 5);
      EXPECT_EQ(right.edges[k].v, y);
      EXPECT_EQ(right.edges[k].weight, 2.0f);
    }
  }
}

TEST(SegmentImage, RejectsImagesOfDifferentSizes) {
  ImageContent r(8, 8, "float", 0.0f), g(8, 8, "float", 0.0f), b(8, 9, "float", 0.0f);
  ImageContent grad(8, 8, "float", 0.0f), ori(8, 8, "float", 0.0f), labels(8, 8, "float", 0.0f);
  std::vector<segment*> regions;
  int numSets = -1;
  testing::internal::CaptureStdout();
  segment_image(&r, &g, &b, 1.0f, 1, numSets, &grad, &ori, &labels, regions);
  EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
  EXPECT_TRUE(regions.empty());
  EXPECT_EQ(numSets, -1);
}

TEST(SegmentImage, SameInputSameLabels) {
  Segmentation first(48, 40, test::pattern, 300.0f, 10);
  Segmentation second(48, 40, test::pattern, 300.0f, 10);
  EXPECT_TRUE(test::sameImages(*first.labels, *second.labels));
  ASSERT_EQ(first.regions.size(), second.regions.size());
  EXPECT_GT(first.regions.size(), 1u);
  for (std::size_t i = 0; i < first.regions.size(); ++i) {
    ASSERT_EQ(first.regions[i]->edges.size(), second.regions[i]->edges.size());
    for (std::size_t k = 0; k < first.regions[i]->edges.size(); ++k) {
      EXPECT_EQ(first.regions[i]->edges[k].u, second.regions[i]->edges[k].u);
      EXPECT_EQ(first.regions[i]->edges[k].v, second.regions[i]->edges[k].v);
    }
  }
}

}  // namespace
}  // namespace regdesc
