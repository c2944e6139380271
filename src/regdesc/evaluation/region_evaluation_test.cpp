/*
 * Checks evaluateRegions on region sets built in memory against answers worked out separately: the
 * closed-form overlap of equal circles, regions carried over by a known homography, and a plain
 * double loop over pairs. Small helpers make circles, matrices and seeded random ellipses, and
 * evaluate() runs the call with both images at 400 x 300 and hands back the result for the tests
 * to inspect. The refusal test calls evaluateRegions directly, since a false return is what it
 * expects.
 */
#include <regdesc/evaluation/region_evaluation.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include <regdesc/evaluation/ellipse_overlap.h>

namespace regdesc {
namespace {

constexpr double pi = std::numbers::pi;

// A circle has a = c = 1 / r^2 and b = 0, so the ellipse equation reaches 1 at distance r; r = 20
// gives a = c = 0.0025. r must not be 0.
EllipseRegion circle(double x, double y, double r) { return {x, y, 1 / (r * r), 0, 1 / (r * r)}; }

// Overlap error of two circles of equal radius r whose centres are d apart: i is the area of their
// common lens, and the union is both discs less i. Needs 0 <= d <= 2r, otherwise acos and sqrt
// leave their domain. For r = 30 and d = 10, i is about 2230 and the union about 3425, so the
// error is about 0.35.
double lensError(double r, double d) {
  const double i = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
  return 1 - i / (2 * pi * r * r - i);
}

Homography matrix(double h00, double h01, double h02, double h10, double h11, double h12,
                  double h20, double h21, double h22) {
  Homography m;
  const double values[9] = {h00, h01, h02, h10, h11, h12, h20, h21, h22};
  // The nine values are row by row: k = 5 goes to h[1][2], the last entry of the second row.
  for (int k = 0; k < 9; ++k) m.h[k / 3][k % 3] = values[k];
  return m;
}

// n random regions inside a width x height image: ellipses of radius 3 to 25 pixels.
RegionSet randomRegions(int n, double width, double height, unsigned seed) {
  // The generator is seeded by the caller, so a test sees the same regions on each run with the
  // same standard library.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  RegionSet set;
  for (int k = 0; k < n; ++k) {
    // The major semi-axis lies in 3 .. 25 and the minor is 0.4 to 1 times as long, so a minor
    // semi-axis can be as short as 1.2.
    const double major = 3 + 22 * unit(random), minor = major * (0.4 + 0.6 * unit(random));
    const double t = pi * unit(random), c = std::cos(t), s = std::sin(t);
    // p and q are the eigenvalues of the ellipse matrix, which is diag(p, q) rotated by t: at t =
    // 0 it is a = p, b = 0, c = q, with the major axis along x. The determinant is p * q > 0, so
    // the ellipses are proper.
    const double p = 1 / (major * major), q = 1 / (minor * minor);
    // Centres keep 30 pixels from the borders and no semi-axis exceeds 25, so each ellipse lies
    // inside its image and belongs to the common part under the identity. Braced initialisers are
    // evaluated left to right, which fixes that x is drawn before y.
    set.regions.push_back({30 + (width - 60) * unit(random), 30 + (height - 60) * unit(random),
                           p * c * c + q * s * s, (p - q) * c * s, p * s * s + q * c * c});
  }
  return set;
}

RegionEvaluation evaluate(const RegionSet& one, const RegionSet& two, const Homography& h,
                          EvaluationOptions options = {}) {
  RegionEvaluation result;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT macros can only be used in functions returning void.
  // After a refusal the test goes on with a default result.
  EXPECT_TRUE(evaluateRegions(one, {400, 300}, two, {400, 300}, h, options, result, error))
      << error;
  return result;
}

TEST(EvaluateRegions, RegionFileAgainstItselfUnderTheIdentity) {
  RegionSet set = randomRegions(200, 400, 300, 7);
  // Its bounding box starts at 5 - 20 = -15.
  set.regions.push_back(circle(5, 5, 20));     // sticks out of the image: not common
  // The determinant is 1 * 1 - 1 * 1 = 0.
  set.regions.push_back({100, 100, 1, 1, 1});  // not an ellipse: skipped and counted
  set.regions.push_back(set.regions[3]);       // a duplicate still pairs one to one
  const RegionEvaluation r = evaluate(set, set, Homography{});
  EXPECT_EQ(r.regions1, 203u);
  EXPECT_EQ(r.improper1, 1u);
  EXPECT_EQ(r.improper2, 1u);
  // 203 regions less the improper one and the one that sticks out.
  EXPECT_EQ(r.common1, 201u);
  EXPECT_EQ(r.common2, 201u);
  EXPECT_EQ(r.correspondences.size(), 201u);
  EXPECT_EQ(r.repeatability, 1.0);
  // Regions 3 and 202 are the duplicates, so four pairs among them have equal error. The tie order
  // takes (3, 3) first, which blocks (3, 202) and (202, 3) and leaves (202, 202), so the indices
  // still agree.
  for (const RegionPair& p : r.correspondences) EXPECT_EQ(p.index1, p.index2);
  EXPECT_FALSE(r.hasDescriptors);
}

TEST(EvaluateRegions, RegionsMappedByAKnownHomographyAreAllRepeated) {
  // A perspective view: regions of image 1 carried into image 2 by H form image 2's
  // file, as a detector would find them there: only those inside image 2.
  const Homography h = matrix(1.2, 0.1, 40, -0.05, 1.15, 20, 2e-4, 1e-4, 1);
  const RegionSet one = randomRegions(300, 400, 300, 11);
  RegionSet two;
  // source[j] is the index in one of the region that became region j of two; the two indices drift
  // apart as soon as a region is left out.
  std::vector<std::size_t> source;
  for (std::size_t k = 0; k < one.size(); ++k) {
    EllipseRegion mapped;
    ASSERT_TRUE(mapEllipse(h, one.regions[k], mapped));
    double w = 0, hh = 0;
    ellipseHalfExtents(mapped, w, hh);
    // The same inside rule as the evaluation's, with 399 and 299 being width - 1 and height - 1.
    // It has to match, or the counts of common regions below would differ from two.size().
    if (mapped.x - w < 0 || mapped.x + w > 399 || mapped.y - hh < 0 || mapped.y + hh > 299)
      continue;
    two.regions.push_back(mapped);
    source.push_back(k);
  }
  const RegionEvaluation r = evaluate(one, two, h);
  EXPECT_GT(r.common1, 100u);
  // Some regions must have been left out, or the test would say nothing about the common part.
  EXPECT_LT(r.common1, 300u);
  EXPECT_EQ(r.common1, two.size());
  EXPECT_EQ(r.common2, two.size());
  EXPECT_EQ(r.correspondences.size(), r.common1);
  EXPECT_EQ(r.repeatability, 1.0);
  for (const RegionPair& p : r.correspondences) {
    EXPECT_EQ(p.index1, source[p.index2]);
    // Mapping there and back leaves rounding, so the error is compared with a small bound instead
    // of 0.
    EXPECT_LT(p.overlapError, 1e-9);
  }
  // Under the identity instead, the same pair of files repeats far less.
  EXPECT_LT(evaluate(one, two, Homography{}).repeatability, 0.5);
}

TEST(EvaluateRegions, ThresholdAndNormalisationDecideCorrespondences) {
  // Circles of radius 30 shifted by 10 (error 0.24) and by 25 (error 0.68) in image 2.
  ASSERT_LT(lensError(30, 10), 0.4);
  // Checks from the formula that the two shifts fall on either side of the default threshold,
  // which the expectations below rely on.
  ASSERT_GT(lensError(30, 25), 0.4);
  RegionSet one, two;
  one.regions = {circle(100, 100, 30), circle(250, 150, 30)};
  two.regions = {circle(110, 100, 30), circle(250, 175, 30)};
  RegionEvaluation r = evaluate(one, two, Homography{});
  ASSERT_EQ(r.correspondences.size(), 1u);
  EXPECT_EQ(r.correspondences[0].index1, 0u);
  EXPECT_NEAR(r.correspondences[0].overlapError, lensError(30, 10), 1e-10);
  // One correspondence out of min(2, 2) regions.
  EXPECT_EQ(r.repeatability, 0.5);
  EXPECT_EQ(r.groundTruthPairs, 1u);  // 0.68 is above the match threshold 0.5 too

  EvaluationOptions loose;
  loose.overlapThreshold = 0.7;
  loose.matchThreshold = 0.7;
  // 0.68 is now below the threshold, so both pairs count: 2 / 2.
  EXPECT_EQ(evaluate(one, two, Homography{}, loose).repeatability, 1.0);

  // Normalisation: the same shift of 25 pixels on radius-90 circles (error 0.30 as
  // they are) counts as on radius-30 circles.
  RegionSet big1, big2;
  big1.regions = {circle(150, 150, 90)};
  big2.regions = {circle(150, 175, 90)};
  // The radii shrink from 90 to 30 while the centres stay 25 apart, so the error rises from 0.30
  // to 0.68, above 0.4. Both circles lie inside the image (175 + 90 = 265), so the common part is
  // not what removes the pair.
  EXPECT_EQ(evaluate(big1, big2, Homography{}).correspondences.size(), 0u);
  EvaluationOptions asIs;
  // The scale is now 90 / 90 = 1 and the error stays at 0.30.
  asIs.normalisedRadius = 90;
  EXPECT_EQ(evaluate(big1, big2, Homography{}, asIs).correspondences.size(), 1u);
}

TEST(EvaluateRegions, GreedyChoiceTakesLowestErrorsFirstAndBreaksTiesByIndex) {
  // On one line: image 2's regions at 192 and 203, image 1's at 200 and 207. Lowest
  // error first takes (0, 1) at distance 3; (1, 1) and (0, 0) are then blocked and
  // (1, 0), 15 apart, is above the threshold: one correspondence, although (0, 0) and
  // (1, 1) would have paired both.
  RegionSet one, two;
  one.regions = {circle(200, 150, 30), circle(207, 150, 30)};
  two.regions = {circle(192, 150, 30), circle(203, 150, 30)};
  // At 15 pixels the error is about 0.48, so (1, 0) cannot serve as a second pair once (0, 1) is
  // taken.
  ASSERT_GT(lensError(30, 15), 0.4);
  const RegionEvaluation r = evaluate(one, two, Homography{});
  ASSERT_EQ(r.correspondences.size(), 1u);
  EXPECT_EQ(r.correspondences[0].index1, 0u);
  EXPECT_EQ(r.correspondences[0].index2, 1u);
  EXPECT_EQ(r.repeatability, 0.5);
  // Equal errors: the pair with the smaller index of image 1 wins.
  RegionSet tie1, tie2;
  tie1.regions = {circle(200, 150, 30), circle(200, 150, 30)};
  tie2.regions = {circle(200, 150, 30)};
  const RegionEvaluation t = evaluate(tie1, tie2, Homography{});
  ASSERT_EQ(t.correspondences.size(), 1u);
  EXPECT_EQ(t.correspondences[0].index1, 0u);
  EXPECT_EQ(t.repeatability, 1.0);  // one of min(2, 1)
}

TEST(EvaluateRegions, SameResultForEveryThreadCount) {
  const Homography h = matrix(1.05, 0.02, -4, 0.01, 0.98, 3, 1e-5, -2e-5, 1);
  RegionSet one = randomRegions(400, 400, 300, 3), two = randomRegions(400, 400, 300, 4);
  std::mt19937 random(5);
  std::normal_distribution<float> value(0, 1);
  for (RegionSet* set : {&one, &two}) {
    set->dimension = 16;
    // 16 values per region and an empty firstRow: row k belongs to region k.
    for (std::size_t k = 0; k < set->size() * 16; ++k) set->descriptors.push_back(value(random));
  }
  EvaluationOptions options;
  options.threads = 1;
  const RegionEvaluation base = evaluate(one, two, h, options);
  // Guards against a comparison of results that are nearly empty.
  ASSERT_GT(base.correspondences.size(), 10u);
  for (int threads : {2, 3, 0}) {
    SCOPED_TRACE(threads);
    options.threads = threads;
    const RegionEvaluation r = evaluate(one, two, h, options);
    ASSERT_EQ(r.correspondences.size(), base.correspondences.size());
    for (std::size_t k = 0; k < r.correspondences.size(); ++k) {
      EXPECT_EQ(r.correspondences[k].index1, base.correspondences[k].index1);
      EXPECT_EQ(r.correspondences[k].index2, base.correspondences[k].index2);
      // Exact equality without a tolerance, here and for the areas: the promise is the same
      // result, not a close one.
      EXPECT_EQ(r.correspondences[k].overlapError, base.correspondences[k].overlapError);
    }
    ASSERT_EQ(r.curves.size(), base.curves.size());
    for (std::size_t c = 0; c < r.curves.size(); ++c) {
      EXPECT_EQ(r.curves[c].area, base.curves[c].area);
      for (std::size_t k = 0; k < r.curves[c].points.size(); ++k) {
        EXPECT_EQ(r.curves[c].points[k].correct, base.curves[c].points[k].correct);
        EXPECT_EQ(r.curves[c].points[k].falseMatches, base.curves[c].points[k].falseMatches);
      }
    }
    EXPECT_EQ(r.matchingScore, base.matchingScore);
  }
}

TEST(EvaluateRegions, PrunedPairsMatchTheExhaustiveComputation) {
  // The bounding-box and area pruning must not drop a pair below the threshold.
  const RegionSet one = randomRegions(150, 400, 300, 21), two = randomRegions(150, 400, 300, 22);
  EvaluationOptions options;
  // A loose threshold lets in pairs that overlap little, the ones a pruning test is most likely to
  // lose.
  options.overlapThreshold = 0.8;
  options.matchThreshold = 0.8;
  const RegionEvaluation r = evaluate(one, two, Homography{}, options);
  // Counts over all 150 x 150 pairs with no pruning. No check for the common part is needed, as
  // randomRegions keeps the ellipses inside the image and H is the identity.
  std::size_t exhaustive = 0;
  for (const EllipseRegion& p : one.regions)
    for (const EllipseRegion& q : two.regions)
      if (normalisedOverlapError(p, q, options.normalisedRadius) < options.matchThreshold)
        ++exhaustive;
  EXPECT_GT(exhaustive, 30u);
  // groundTruthPairs is compared because it counts pairs before any one-to-one choice;
  // correspondences would be fewer.
  EXPECT_EQ(r.groundTruthPairs, exhaustive);
}

TEST(EvaluateRegions, RefusesBadOptionsAndInputs) {
  const RegionSet set = randomRegions(5, 400, 300, 1);
  RegionSet withDescriptors = set, otherLength = set;
  withDescriptors.dimension = 4;
  // Five regions with 4 values each; otherLength has 5 x 5 = 25.
  withDescriptors.descriptors.assign(20, 1.0f);
  otherLength.dimension = 5;
  otherLength.descriptors.assign(25, 1.0f);
  RegionSet huge = withDescriptors;
  huge.descriptors[7] = -1e20f;  // its square overflows a float
  // One refusal: the options, image 1's size, H and the second set vary, while the first set is
  // withDescriptors throughout. second points at a set above, which must outlive the table.
  struct Case {
    const char* name;
    EvaluationOptions options;
    ImageSize size;
    Homography h;
    const RegionSet* second;
    const char* message;
  };
  EvaluationOptions zeroThreshold, bigThreshold, noRadius, onePoint, manyPoints;
  zeroThreshold.overlapThreshold = 0;
  bigThreshold.matchThreshold = 1.5;
  noRadius.normalisedRadius = -1;
  onePoint.curvePoints = 1;
  manyPoints.curvePoints = 1000000000;
  // The second row is twice the first, so the determinant is 0.
  const Homography singular = matrix(1, 2, 3, 2, 4, 6, 0, 0, 1);
  const Case cases[] = {
      {"zero_threshold",
       zeroThreshold,
       {400, 300},
       {},
       &set,
       "overlap thresholds must lie in (0, 1]"},
      {"big_threshold",
       bigThreshold,
       {400, 300},
       {},
       &set,
       "overlap thresholds must lie in (0, 1]"},
      {"radius", noRadius, {400, 300}, {}, &set, "the normalised radius must be a positive number"},
      {"curve_points", onePoint, {400, 300}, {}, &set, "a curve needs 2 to 100000 points"},
      {"curve_points_many", manyPoints, {400, 300}, {}, &set, "a curve needs 2 to 100000 points"},
      {"empty_image", {}, {0, 300}, {}, &set, "image sizes must not be empty"},
      {"singular", {}, {400, 300}, singular, &set, "the homography is singular"},
      {"lengths", {}, {400, 300}, {}, &otherLength, "descriptor lengths differ: 4 and 5"},
      {"huge_value", {}, {400, 300}, {}, &huge, "descriptor value beyond 1e15 in regions2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionEvaluation result;
    // A marker value: it must survive the call, as a refusal leaves result unchanged.
    result.regions1 = 99;
    std::string error;
    EXPECT_FALSE(evaluateRegions(withDescriptors, c.size, *c.second, {400, 300}, c.h, c.options,
                                 result, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(result.regions1, 99u);
  }
}

}  // namespace
}  // namespace regdesc
