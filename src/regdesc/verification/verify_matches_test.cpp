/*
 * Checks the estimator end to end on synthetic scenes whose true inliers are known, and the option
 * checks on single bad values. The scene tests build correspondences with a fixed seed, run
 * verifyMatches and compare the model with the true geometry, the inliers with the true labels, or
 * both. Others compare whole runs with each other, for the number of samples drawn and for
 * equality across thread counts. The failure tests pin the messages, so a change of wording in the
 * library has to be repeated here.
 */
#include <regdesc/verification/verify_matches.h>

#include <gtest/gtest.h>

#include <cstring>

#include <regdesc/verification/verification_test_util.h>

namespace regdesc {
namespace {

// Recall is the share of true inliers that were found, precision the share of found ones that are
// true.
struct Agreement {
  double recall = 0, precision = 0;
};

// Indices address isInlier directly, so the labels must be in the order of the correspondences. If
// 0, 1 and 2 are found while 0, 1, 3 and 4 are true, recall is 2/4 and precision 2/3.
Agreement agreement(const std::vector<std::size_t>& inliers, const std::vector<bool>& isInlier) {
  std::size_t right = 0, trueCount = 0;
  for (std::size_t index : inliers) right += isInlier[index] ? 1 : 0;
  for (bool value : isInlier) trueCount += value ? 1 : 0;
  Agreement result;
  // With no true inliers nothing can be missed, so recall is 1. An empty result, in contrast, gets
  // precision 0 and fails the lower bounds of the tests.
  result.recall = trueCount > 0 ? static_cast<double>(right) / static_cast<double>(trueCount) : 1;
  result.precision = inliers.empty() ? 0 : static_cast<double>(right) / static_cast<double>(inliers.size());
  return result;
}

// Planes and turning cameras at every outlier rate, with noise on the points and on the
// local affine maps: the homography is found to within a pixel over the whole image, and
// the inliers are the true ones, by affine and by point samples.
TEST(VerifyMatches, FindsHomographiesAmongOutliers) {
  struct Case {
    const char* name;
    GeometryModel truth;
    double outliers;
    bool useAffine;
  };
  // Outlier shares rise to 0.95 for affine samples but stop at 0.8 for point samples, whose size
  // of four makes an all-inlier draw much rarer.
  const Case cases[] = {
      {"plane_0", planeHomography(), 0, true},          {"plane_50", planeHomography(), 0.5, true},
      {"plane_80", planeHomography(), 0.8, true},       {"plane_90", planeHomography(), 0.9, true},
      {"plane_95", planeHomography(), 0.95, true},      {"rotation_50", rotationHomography(), 0.5, true},
      {"rotation_90", rotationHomography(), 0.9, true}, {"plane_50_points", planeHomography(), 0.5, false},
      {"rotation_80_points", rotationHomography(), 0.8, false},
  };
  const SceneNoise noise{0.5, 0.03};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<bool> isInlier;
    const std::vector<Correspondence> scene = homographyScene(c.truth, 1000, c.outliers, noise, 21, isInlier);
    VerifyOptions options;
    options.useAffine = c.useAffine;
    VerifyResult result;
    std::string message;
    ASSERT_TRUE(verifyMatches(scene, options, result, message)) << message;
    // verifyMatches silently falls back to points when too few maps exist; this proves that the
    // requested kind of sample was really used.
    EXPECT_EQ(result.usedAffine, c.useAffine);
    EXPECT_LT(largestTransferDifference(result.model, c.truth), 1.0);
    const Agreement found = agreement(result.inliers, isInlier);
    // With 50 true inliers, finding 49 gives 0.98 and passes, while 48 gives 0.96 and fails.
    EXPECT_GT(found.recall, 0.97);
    EXPECT_GT(found.precision, 0.97);
  }
}

// Runs each outlier share with both sample kinds, three affine correspondences or seven points.
// The model itself is not compared with the truth; the labels of the inliers decide.
TEST(VerifyMatches, FindsFundamentalMatricesOfGeneralScenes) {
  const SceneNoise noise{0.3, 0.02};
  for (double outliers : {0.0, 0.5, 0.8}) {
    for (bool useAffine : {true, false}) {
      SCOPED_TRACE(std::to_string(outliers) + (useAffine ? " affine" : " points"));
      std::vector<bool> isInlier;
      GeometryModel truth;
      const std::vector<Correspondence> scene = stereoScene(1000, outliers, noise, 5, isInlier, truth);
      VerifyOptions options;
      options.model = VerifyModel::fundamental;
      options.threshold = 1.5;
      options.useAffine = useAffine;
      VerifyResult result;
      std::string message;
      ASSERT_TRUE(verifyMatches(scene, options, result, message)) << message;
      const Agreement found = agreement(result.inliers, isInlier);
      EXPECT_GT(found.recall, 0.95);
      // Random outliers fall near an epipolar line by chance (a band of 2 x 1.5 px).
      EXPECT_GT(found.precision, 0.9);
    }
  }
}

TEST(VerifyMatches, FindsAffineMaps) {
  GeometryModel truth;
  // The bottom row 0, 0, 1 makes this homography an affine map, so homographyScene can generate
  // the matches for it.
  const double m[3][3] = {{0.9, 0.2, 15}, {-0.1, 1.1, -7}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) truth.m[r][c] = m[r][c];
  std::vector<bool> isInlier;
  const std::vector<Correspondence> scene = homographyScene(truth, 500, 0.7, {0.5, 0.02}, 9, isInlier);
  VerifyOptions options;
  options.model = VerifyModel::affine;
  VerifyResult result;
  std::string message;
  ASSERT_TRUE(verifyMatches(scene, options, result, message)) << message;
  // Compared without tolerance: the bottom row of an affine model has to be set exactly, not
  // estimated to within rounding.
  EXPECT_EQ(result.model.m[2][0], 0);
  EXPECT_EQ(result.model.m[2][2], 1);
  EXPECT_LT(largestTransferDifference(result.model, truth), 1.0);
  EXPECT_GT(agreement(result.inliers, isInlier).precision, 0.97);
}

// Affine samples of two need far fewer draws than point samples of four at 80 % outliers.
TEST(VerifyMatches, AffineSamplesNeedFewerDraws) {
  std::vector<bool> isInlier;
  std::vector<Correspondence> scene = homographyScene(planeHomography(), 1000, 0.8, {0.5, 0.03}, 4, isInlier);
  // Without a ranking both samplers draw uniformly.
  for (Correspondence& c : scene) c.order = 0;
  VerifyOptions options;
  // Raised above the default so that the stop rule, not the iteration limit, decides how many
  // point samples are drawn.
  options.maxIterations = 100000;
  VerifyResult affine, points;
  std::string message;
  ASSERT_TRUE(verifyMatches(scene, options, affine, message)) << message;
  options.useAffine = false;
  ASSERT_TRUE(verifyMatches(scene, options, points, message)) << message;
  // At 200 inliers of 1000 and confidence 0.999 the stop rule asks for 170 samples of two but 4314
  // of four, about 25 times as many. The factor 5 leaves room for chance.
  EXPECT_LT(5 * affine.samples, points.samples);
}

// Compares bytes rather than values, so even 0.0 and -0.0 count as different.
bool sameModel(const GeometryModel& a, const GeometryModel& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

// The result depends on the seed alone: every thread count gives the same bits.
TEST(VerifyMatches, SameResultForEveryThreadCount) {
  std::vector<bool> isInlier;
  const std::vector<Correspondence> scene = homographyScene(planeHomography(), 800, 0.85, {0.8, 0.05}, 13, isInlier);
  GeometryModel truthF;
  // Overwrites the labels of the first scene, which is fine here because this test compares runs
  // with each other and never reads them.
  const std::vector<Correspondence> stereo = stereoScene(600, 0.6, {0.5, 0.02}, 17, isInlier, truthF);
  for (VerifyModel kind : {VerifyModel::homography, VerifyModel::fundamental}) {
    SCOPED_TRACE(verifyModelName(kind));
    VerifyOptions options;
    options.model = kind;
    options.seed = 99;
    VerifyResult first;
    std::string message;
    const std::vector<Correspondence>& input = kind == VerifyModel::homography ? scene : stereo;
    ASSERT_TRUE(verifyMatches(input, options, first, message)) << message;
    // The reference run uses the default of one thread; 0 stands for every core, so that count
    // varies with the machine.
    for (int threads : {2, 3, 0}) {
      options.threads = threads;
      VerifyResult other;
      ASSERT_TRUE(verifyMatches(input, options, other, message)) << message;
      EXPECT_TRUE(sameModel(first.model, other.model)) << threads;
      EXPECT_EQ(first.inliers, other.inliers);
      EXPECT_EQ(first.samples, other.samples);
      // Exact equality is intended for the score as well; a sum whose order depended on the
      // threads could differ in its last bits.
      EXPECT_EQ(first.score, other.score);
    }
  }
}

TEST(VerifyMatches, RefusesTooFewDegenerateAndHopelessSets) {
  std::vector<bool> isInlier;
  // Noise-free and without outliers, so the failures below come from the changes made to the set
  // and not from the scene.
  const std::vector<Correspondence> scene = homographyScene(planeHomography(), 20, 0, {}, 2, isInlier);
  std::string message;
  VerifyResult result;
  VerifyOptions options;

  EXPECT_FALSE(verifyMatches({scene.begin(), scene.begin() + 3}, options, result, message));
  EXPECT_EQ(message, "too few matches to verify: 3 (a homography needs at least 4)");
  options.model = VerifyModel::fundamental;
  // Seven points would be enough for the minimal solver, yet the limit is eight, the number the
  // eight-point refit needs.
  EXPECT_FALSE(verifyMatches({scene.begin(), scene.begin() + 7}, options, result, message));
  EXPECT_EQ(message, "too few matches to verify: 7 (a fundamental needs at least 8)");
  options.model = VerifyModel::homography;

  // Every match at the same place: no sample determines anything.
  const std::vector<Correspondence> coincident(30, scene[0]);
  // As no sample yields a model, the stop bound never drops and the whole limit is drawn; that is
  // why the message says 200.
  options.maxIterations = 200;
  for (bool useAffine : {true, false}) {
    options.useAffine = useAffine;
    EXPECT_FALSE(verifyMatches(coincident, options, result, message));
    EXPECT_EQ(message, "degenerate matches: none of 200 samples gave a homography (coincident or collinear points)");
  }
  // Points on one line, without affine maps: every four-point sample is collinear.
  std::vector<Correspondence> line = scene;
  // Puts point k at (10k, 3k) in both images. The points are distinct, so collinearity alone has
  // to trigger the refusal.
  for (std::size_t k = 0; k < line.size(); ++k) {
    line[k].x1 = line[k].x2 = 10.0 * static_cast<double>(k);
    line[k].y1 = line[k].y2 = 3.0 * static_cast<double>(k);
  }
  // useAffine is still false from the last pass of the loop above. That matters, because only x
  // and y were changed and any local maps remain in the copies.
  EXPECT_FALSE(verifyMatches(line, options, result, message));
  EXPECT_NE(message.find("degenerate matches"), std::string::npos);

  // Pure outliers: whatever is found has too little support, or the estimate fails.
  std::vector<Correspondence> noise;
  std::mt19937_64 random(3);
  for (int k = 0; k < 8; ++k) noise.push_back(randomOutlier(random));
  options.useAffine = true;
  // So tight a limit leaves random matches with too few inliers, which leads past the degeneracy
  // check to the support check.
  options.threshold = 0.01;
  EXPECT_FALSE(verifyMatches(noise, options, result, message));
  // Only the start of the message is pinned, as the inlier count in the rest depends on the
  // samples. rfind with position 0 tests for a prefix.
  EXPECT_EQ(message.rfind("no homography found: the best has ", 0), 0u) << message;
  EXPECT_TRUE(result.inliers.empty());

  std::vector<Correspondence> broken = scene;
  broken[5].x2 = NAN;
  // Back to the defaults, so the tiny threshold and the reduced iterations do not carry over to
  // this case.
  options = VerifyOptions();
  EXPECT_FALSE(verifyMatches(broken, options, result, message));
  EXPECT_EQ(message, "a match has a non-finite position, affine map or order");
}

TEST(CheckVerifyOptions, NamesTheValueOutOfRange) {
  struct Case {
    const char* name;
    // A captureless lambda converts to this plain function pointer, which keeps the table a simple
    // array.
    void (*change)(VerifyOptions&);
    const char* message;
  };
  const Case cases[] = {
      {"threshold_zero", [](VerifyOptions& o) { o.threshold = 0; }, "verification threshold must be positive and finite: 0"},
      {"threshold_inf", [](VerifyOptions& o) { o.threshold = INFINITY; },
       "verification threshold must be positive and finite: inf"},
      {"confidence_one", [](VerifyOptions& o) { o.confidence = 1; }, "verification confidence must lie between 0 and 1: 1"},
      {"confidence_nan", [](VerifyOptions& o) { o.confidence = NAN; },
       "verification confidence must lie between 0 and 1: nan"},
      {"iterations", [](VerifyOptions& o) { o.maxIterations = 0; },
       "verification iterations must lie in 1..10000000: 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerifyOptions options;
    std::string message;
    // The defaults must pass first; a refusal after the change is then due to that one value.
    EXPECT_TRUE(checkVerifyOptions(options, message));
    c.change(options);
    EXPECT_FALSE(checkVerifyOptions(options, message));
    EXPECT_EQ(message, c.message);
  }
  VerifyModel model = VerifyModel::homography;
  EXPECT_TRUE(parseVerifyModel("fundamental", model));
  EXPECT_EQ(model, VerifyModel::fundamental);
  // Names are matched with their case, so a capital letter is enough to be refused.
  EXPECT_FALSE(parseVerifyModel("Homography", model));
}

}  // namespace
}  // namespace regdesc
