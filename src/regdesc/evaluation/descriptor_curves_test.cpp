#include <regdesc/evaluation/descriptor_curves.h>

#include <gtest/gtest.h>

#include <cmath>

namespace regdesc {
namespace {

EllipseRegion circle(double x, double y, double r) { return {x, y, 1 / (r * r), 0, 1 / (r * r)}; }

// Three far-apart circles seen twice under the identity, so region k of image 1
// overlaps region k of image 2 only. Two-value descriptors, worked out by hand:
//   image 1: (0, 0)  (10, 0)  (20, 0)
//   image 2: (0, 1)  (30, 0)  (20, 2)
// Nearest neighbours: 0 -> 0 at 1 (correct), 1 -> 0 at sqrt(101) (wrong; second
// sqrt(104)), 2 -> 2 at 2 (correct; second 10).
class EvaluateDescriptors : public testing::Test {
 protected:
  void SetUp() override {
    one.regions = {circle(60, 60, 20), circle(200, 60, 20), circle(340, 60, 20)};
    two.regions = one.regions;
    one.dimension = two.dimension = 2;
    one.descriptors = {0, 0, 10, 0, 20, 0};
    two.descriptors = {0, 1, 30, 0, 20, 2};
    EvaluationOptions options;
    options.curvePoints = 10;
    std::string error;
    ASSERT_TRUE(
        evaluateRegions(one, {400, 120}, two, {400, 120}, Homography{}, options, result, error))
        << error;
  }
  const MatchingCurve& curve(const char* name) const {
    for (const MatchingCurve& c : result.curves)
      if (c.name == name) return c;
    static const MatchingCurve none;
    ADD_FAILURE() << "no curve " << name;
    return none;
  }
  RegionSet one, two;
  RegionEvaluation result;
};

TEST_F(EvaluateDescriptors, NearestNeighboursAndMatchingScore) {
  ASSERT_TRUE(result.hasDescriptors);
  EXPECT_EQ(result.groundTruthPairs, 3u);
  ASSERT_EQ(result.nearestNeighbours.size(), 3u);
  const NearestNeighbourMatch& m1 = result.nearestNeighbours[1];
  EXPECT_EQ(m1.index2, 0u);
  EXPECT_FALSE(m1.correct);
  EXPECT_DOUBLE_EQ(m1.distance, std::sqrt(101.0));
  EXPECT_DOUBLE_EQ(m1.distanceRatio, std::sqrt(101.0) / std::sqrt(104.0));
  EXPECT_TRUE(result.nearestNeighbours[0].correct);
  EXPECT_TRUE(result.nearestNeighbours[2].correct);
  EXPECT_DOUBLE_EQ(result.nearestNeighbours[2].distanceRatio, 0.2);
  EXPECT_EQ(result.correctMatches, 2u);
  EXPECT_DOUBLE_EQ(result.matchingScore, 2.0 / 3.0);
}

TEST_F(EvaluateDescriptors, NearestNeighbourCurve) {
  // Thresholds k * sqrt(101) / 10: at k = 1 only match 0 (distance 1) is in, at
  // k = 2 also match 2 (distance 2), at k = 10 the wrong one too.
  const MatchingCurve& c = curve("nearest_neighbour");
  ASSERT_EQ(c.points.size(), 10u);
  EXPECT_DOUBLE_EQ(c.points[0].recall, 1.0 / 3.0);
  EXPECT_EQ(c.points[0].oneMinusPrecision, 0);
  EXPECT_DOUBLE_EQ(c.points[1].recall, 2.0 / 3.0);
  EXPECT_EQ(c.points[8].falseMatches, 0u);
  EXPECT_DOUBLE_EQ(c.points[9].threshold, std::sqrt(101.0));
  EXPECT_EQ(c.points[9].correct, 2u);
  EXPECT_EQ(c.points[9].falseMatches, 1u);
  EXPECT_DOUBLE_EQ(c.points[9].oneMinusPrecision, 1.0 / 3.0);
  // Area: the curve climbs at 1 - precision = 0 to 2/3, moves to (1/3, 2/3), and 2/3
  // is carried on to 1: (1/3)(2/3) + (2/3)(2/3) = 2/3.
  EXPECT_NEAR(c.area, 2.0 / 3.0, 1e-15);
}

TEST_F(EvaluateDescriptors, DistanceRatioAndThresholdCurves) {
  // Ratios: 1 / sqrt(404) = 0.0497 (correct), 0.2 (correct), 0.9855 (wrong).
  const MatchingCurve& ratio = curve("distance_ratio");
  ASSERT_EQ(ratio.points.size(), 10u);
  EXPECT_EQ(ratio.points[0].correct, 1u);  // ratio <= 0.1
  EXPECT_EQ(ratio.points[1].correct, 2u);  // ratio <= 0.2
  EXPECT_EQ(ratio.points[8].falseMatches, 0u);
  EXPECT_EQ(ratio.points[9].falseMatches, 1u);

  // Threshold matching: all 9 pairs are in at the last point, 3 of them correct.
  const MatchingCurve& threshold = curve("threshold");
  ASSERT_EQ(threshold.points.size(), 10u);
  EXPECT_EQ(threshold.points[9].correct, 3u);
  EXPECT_EQ(threshold.points[9].falseMatches, 6u);
  EXPECT_EQ(threshold.points[9].recall, 1.0);
  EXPECT_DOUBLE_EQ(threshold.points[9].oneMinusPrecision, 6.0 / 9.0);
  for (std::size_t k = 1; k < threshold.points.size(); ++k) {
    EXPECT_GE(threshold.points[k].correct, threshold.points[k - 1].correct);
    EXPECT_GE(threshold.points[k].correct + threshold.points[k].falseMatches,
              threshold.points[k - 1].correct + threshold.points[k - 1].falseMatches);
  }
  // The pair at distance 1 comes in before the one at 2, before any wrong pair
  // (the nearest wrong pair lies at sqrt(101)).
  EXPECT_EQ(threshold.points[0].falseMatches, 0u);
  EXPECT_GE(threshold.points[0].correct, 1u);
}

TEST(EvaluateRegions, NearestNeighbourRecallCountsRegionsNotPairs) {
  // One region of image 1 overlaps both regions of image 2: two ground-truth pairs,
  // but nearest-neighbour matching can make only one correct match.
  RegionSet one, two;
  one.regions = {circle(100, 60, 20)};
  two.regions = {circle(98, 60, 20), circle(102, 60, 20)};
  one.dimension = two.dimension = 2;
  one.descriptors = {1, 1};
  two.descriptors = {1, 2, 5, 5};
  EvaluationOptions options;
  options.curvePoints = 4;
  RegionEvaluation result;
  std::string error;
  ASSERT_TRUE(
      evaluateRegions(one, {400, 120}, two, {400, 120}, Homography{}, options, result, error));
  EXPECT_EQ(result.groundTruthPairs, 2u);
  EXPECT_EQ(result.groundTruthRegions1, 1u);
  for (const MatchingCurve& c : result.curves) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.points.back().recall, 1.0);
    EXPECT_EQ(c.points.back().falseMatches, 0u);
  }
}

TEST(EvaluateRegions, EmptyCommonPartGivesZeroFiguresNotNaN) {
  // Image 2's only region lies outside image 1 once carried back: nothing to match.
  RegionSet one, two;
  one.regions = {circle(100, 60, 20)};
  two.regions = {circle(390, 60, 20)};
  one.dimension = two.dimension = 2;
  one.descriptors = {1, 1};
  two.descriptors = {1, 1};
  RegionEvaluation result;
  std::string error;
  ASSERT_TRUE(evaluateRegions(one, {200, 120}, two, {400, 120}, Homography{}, {}, result, error));
  EXPECT_EQ(result.common2, 0u);
  EXPECT_EQ(result.repeatability, 0);
  EXPECT_EQ(result.matchingScore, 0);
  EXPECT_TRUE(result.nearestNeighbours.empty());
  ASSERT_EQ(result.curves.size(), 3u);
  for (const MatchingCurve& c : result.curves) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.area, 0);
    for (const CurvePoint& p : c.points) {
      EXPECT_EQ(p.recall, 0);
      EXPECT_EQ(p.oneMinusPrecision, 0);
      EXPECT_TRUE(std::isfinite(p.threshold));
    }
  }
}

TEST(SquaredDescriptorDistance, SumsEveryElementWhateverTheLength) {
  for (int n : {1, 7, 8, 9, 128, 131}) {
    SCOPED_TRACE(n);
    std::vector<float> p(static_cast<std::size_t>(n)), q(p.size());
    double expected = 0;
    for (int k = 0; k < n; ++k) {
      p[static_cast<std::size_t>(k)] = static_cast<float>(k % 5);
      q[static_cast<std::size_t>(k)] = static_cast<float>(k % 3);
      const double d = k % 5 - k % 3;
      expected += d * d;
    }
    EXPECT_EQ(squaredDescriptorDistance(p.data(), q.data(), n), static_cast<float>(expected));
  }
}

TEST(CurveArea, TrapezoidsFromOriginCarriedToOne) {
  EXPECT_EQ(curveArea({}), 0);
  CurvePoint perfect;
  perfect.recall = 1;
  EXPECT_EQ(curveArea({perfect}), 1);
  CurvePoint a, b;
  a.recall = 0.5;
  a.oneMinusPrecision = 0.5;
  b.recall = 0.5;
  b.oneMinusPrecision = 0.5;
  // (0,0) -> (0.5, 0.5): 0.125, then 0.5 * 0.5 carried on: 0.375.
  EXPECT_DOUBLE_EQ(curveArea({a, b}), 0.375);
}

}  // namespace
}  // namespace regdesc
