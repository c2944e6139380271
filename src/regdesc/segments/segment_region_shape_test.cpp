/*
 * Checks the centre, scale and normalised shape that initSegmenSift derives from small point sets
 * whose covariance can be worked out by hand. Each test builds regions from coordinate pairs, runs
 * the function and reads the slots of the resulting records. Block and tilted band cover the
 * regular path, points on one line or fewer cover the early returns, and the last test covers the
 * order of appended records.
 */
#include <regdesc/segments/segment_region_shape.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace regdesc {
namespace {

segment* regionOf(const std::vector<std::pair<int, int>>& points) {
  segment* region = new segment;
  for (const auto& [x, y] : points) region->edges.push_back(edge{1.0f, x, y});
  return region;
}

struct Regions {
  std::vector<segment*> regions;
  FeatureList records;
  // Frees the input regions and the whole record list, including a record the test itself put
  // there.
  ~Regions() {
    for (segment* s : regions) delete s;
    deleteDescriptors(records);
  }
};

TEST(InitSegmenSift, TenByFourBlock) {
  std::vector<std::pair<int, int>> block;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) block.push_back({x, y});
  Regions run;
  run.regions.push_back(regionOf(block));
  initSegmenSift(run.regions, run.records);
  ASSERT_EQ(run.records.size(), 1u);
  const FeatureDescriptor& r = *run.records[0];
  // The means 4.5 and 1.5 are truncated for the centre, while the scale uses offsets from the
  // untruncated mean: 1.5 * 4.5 = 6.75.
  EXPECT_EQ(r.getX(), 4.0f);
  EXPECT_EQ(r.getY(), 1.0f);
  EXPECT_EQ(r.getScale(), 6.75f);
  // Covariance diag(8.25, 1.25) divided by sqrt(8.25 * 1.25).
  EXPECT_NEAR(r.getMi11(), 2.569, 1e-3);
  EXPECT_NEAR(r.getMi22(), 0.3892, 1e-4);
  EXPECT_NEAR(r.getMi12(), 0.0, 1e-12);
  EXPECT_NEAR(r.getMi21(), 0.0, 1e-12);
  EXPECT_NEAR(r.par[segment_slot_elongation], 2.569, 1e-3);
  EXPECT_EQ(r.par[segment_slot_flag_a], 1.0f);
  EXPECT_EQ(r.par[segment_slot_flag_b], 1.0f);
  EXPECT_EQ(r.getAngle(), angle_unset);
}

TEST(InitSegmenSift, TiltedRegionHasSymmetricShapeOfDeterminantOne) {
  std::vector<std::pair<int, int>> band;
  for (int t = 0; t < 30; ++t)
    for (int w = 0; w < 3; ++w) band.push_back({10 + t + w, 5 + t / 2});
  Regions run;
  run.regions.push_back(regionOf(band));
  initSegmenSift(run.regions, run.records);
  const FeatureDescriptor& r = *run.records[0];
  EXPECT_NEAR(r.getMi12(), r.getMi21(), 1e-5);
  // x grows by 1 and y by about half per step of t, so the mixed covariance is positive.
  EXPECT_GT(r.getMi12(), 0.1f);
  EXPECT_NEAR(r.getMi11() * r.getMi22() - r.getMi12() * r.getMi21(), 1.0, 1e-4);
  EXPECT_GT(r.par[segment_slot_elongation], 1.0f);
}

TEST(InitSegmenSift, SingularCovarianceKeepsTheIdentity) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> points;
  };
  // One point makes the larger singular value 0. The diagonal has covariance [2 2; 2 2] with
  // singular values 4 and 0, so the ratio test stops it. No point returns before the division by
  // n.
  const Case cases[] = {
      {"one point", {{7, 9}}},
      {"row", {{1, 4}, {2, 4}, {3, 4}, {4, 4}}},
      {"column", {{3, 1}, {3, 2}, {3, 3}}},
      {"diagonal", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"no point", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Regions run;
    run.regions.push_back(regionOf(c.points));
    initSegmenSift(run.regions, run.records);
    const FeatureDescriptor& r = *run.records[0];
    EXPECT_EQ(r.getMi11(), 1.0f);
    EXPECT_EQ(r.getMi12(), 0.0f);
    EXPECT_EQ(r.getMi21(), 0.0f);
    EXPECT_EQ(r.getMi22(), 1.0f);
    EXPECT_EQ(r.par[segment_slot_elongation], 1.0f);
    EXPECT_EQ(r.par[segment_slot_flag_a], 1.0f);
    for (int i = 0; i < feature_slot_count; ++i) EXPECT_TRUE(std::isfinite(r.par[i])) << i;
  }
}

TEST(InitSegmenSift, OneRecordPerRegionInOrder) {
  Regions run;
  // Two points have a singular covariance, yet centre and scale are set before that test: x 10 and
  // 12 give mean 11, offset 1 and scale 1.5.
  run.regions.push_back(regionOf({{10, 10}, {12, 10}}));
  run.regions.push_back(regionOf({{20, 30}, {20, 32}}));
  FeatureDescriptor* earlier = new FeatureDescriptor();
  run.records.push_back(earlier);
  initSegmenSift(run.regions, run.records);
  ASSERT_EQ(run.records.size(), 3u);
  EXPECT_EQ(run.records[0], earlier);
  EXPECT_EQ(run.records[1]->getX(), 11.0f);
  EXPECT_EQ(run.records[1]->getScale(), 1.5f);
  EXPECT_EQ(run.records[2]->getY(), 31.0f);
}

}  // namespace
}  // namespace regdesc
