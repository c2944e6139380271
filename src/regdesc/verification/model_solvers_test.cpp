/*
 * Runs the homography, fundamental matrix and affine solvers on synthetic scenes built from a
 * known model and compares what they return with it; the small SVD helpers and the
 * degenerate-sample check get tests of their own. Solvers append to their output list, so a test
 * either gathers several results in one list and loops over them, or clears it between calls.
 * Homographies are compared by where they send points, fundamental matrices up to scale and sign,
 * and affine maps element by element. Refusals are provoked with too few, coincident or collinear
 * points.
 */
#include <regdesc/verification/model_solvers.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include <regdesc/verification/sample_degeneracy.h>
#include <regdesc/verification/small_svd.h>
#include <regdesc/verification/verification_test_util.h>

namespace regdesc {
namespace {

std::vector<std::size_t> firstIndices(std::size_t n) {
  std::vector<std::size_t> indices(n);
  std::iota(indices.begin(), indices.end(), 0);
  return indices;
}

// Largest Sampson distance of the correspondences under f.
double largestResidual(VerifyModel kind, const GeometryModel& model, const std::vector<Correspondence>& all) {
  double largest = 0;
  // A residual that cannot be computed comes back as infinity rather than NaN, so fmax keeps it
  // and the caller's bound fails.
  for (const Correspondence& c : all) largest = std::fmax(largest, modelResidual(kind, model, c));
  return largest;
}

// Distance between two fundamental matrices scaled to unit norm, up to sign.
double fundamentalDifference(const GeometryModel& a, const GeometryModel& b) {
  // A fundamental matrix has no fixed scale or sign, so both are divided by their norms and the
  // nearer of y and -y counts. With b = -2a, x = -y: plus sums to 4, minus to 0, and the distance
  // is 0.
  double na = 0, nb = 0;
  for (int k = 0; k < 9; ++k) na += a.m[k / 3][k % 3] * a.m[k / 3][k % 3], nb += b.m[k / 3][k % 3] * b.m[k / 3][k % 3];
  double plus = 0, minus = 0;
  for (int k = 0; k < 9; ++k) {
    const double x = a.m[k / 3][k % 3] / std::sqrt(na), y = b.m[k / 3][k % 3] / std::sqrt(nb);
    plus += (x - y) * (x - y), minus += (x + y) * (x + y);
  }
  return std::sqrt(std::fmin(plus, minus));
}

TEST(SmallSvd, FindsTheNullVectorAndOrdersSingularValues) {
  // Rows orthogonal to (1, 2, 3): the null vector is its direction.
  const std::vector<double> a = {2, -1, 0, 3, 0, -1, 0, 3, -2, 1, 1, -1};
  std::vector<double> v, singular;
  ASSERT_TRUE(rightSingularVectors(a, 4, 3, v, singular));
  EXPECT_GE(singular[0], singular[1]);
  EXPECT_GE(singular[1], singular[2]);
  EXPECT_NEAR(singular[2], 0, 1e-12);
  // v holds one vector per row, ordered by falling singular value, so the null vector starts at
  // index 6. Its length and sign are arbitrary; dividing by its first element brings back (1, 2,
  // 3).
  const double scale = v[6];
  EXPECT_NEAR(v[7] / scale, 2, 1e-12);
  EXPECT_NEAR(v[8] / scale, 3, 1e-12);
  // Input that is not finite is refused.
  EXPECT_FALSE(rightSingularVectors({1, NAN, 0}, 1, 3, v, singular));

  // The singular values are 1, 2 and 0.5; only the smallest may be removed, leaving the other two
  // untouched.
  double m[9] = {1, 0, 0, 0, 2, 0, 0, 0, 0.5};
  enforceRankTwo(m);
  EXPECT_NEAR(m[8], 0, 1e-15);
  EXPECT_NEAR(m[0], 1, 1e-15);
  EXPECT_NEAR(m[4], 2, 1e-15);
}

// Each homography solver reproduces the homography of an exact plane or turning camera.
TEST(HomographySolvers, RecoverExactHomographies) {
  for (const GeometryModel& truth : {planeHomography(), rotationHomography()}) {
    std::vector<bool> isInlier;
    const std::vector<Correspondence> scene = homographyScene(truth, 12, 0, {}, 7, isInlier);
    std::vector<GeometryModel> models;
    // Two affine correspondences are the minimal sample: twelve equations for eight unknowns.
    ASSERT_TRUE(homographyFromAffine(scene, {3, 8}, models));
    ASSERT_TRUE(homographyFromPoints(scene, firstIndices(4), {}, models));
    // Equal weights scale all rows alike, so the exact homography must still come out.
    ASSERT_TRUE(homographyFromPoints(scene, firstIndices(12), std::vector<double>(12, 0.5), models));
    ASSERT_EQ(models.size(), 3u);
    for (const GeometryModel& model : models) {
      EXPECT_LT(largestTransferDifference(model, truth), 1e-7);
      // Exact comparison works here because normaliseModel assigns 1 to the corner after dividing.
      EXPECT_EQ(model.m[2][2], 1);
    }
  }
}

// A single affine correspondence already fixes six of the eight degrees of freedom: the
// solver refuses one, and two affine correspondences with noise-free maps give the
// homography even when the points are close together.
TEST(HomographySolvers, NeedEnoughCorrespondences) {
  std::vector<bool> isInlier;
  const std::vector<Correspondence> scene = homographyScene(planeHomography(), 8, 0, {}, 3, isInlier);
  std::vector<GeometryModel> models;
  EXPECT_FALSE(homographyFromAffine(scene, {0}, models));
  EXPECT_FALSE(homographyFromPoints(scene, firstIndices(3), {}, models));
  // Coincident points: no normalisation exists.
  std::vector<Correspondence> same(4, scene[0]);
  EXPECT_FALSE(homographyFromPoints(same, firstIndices(4), {}, models));
  EXPECT_TRUE(models.empty());
}

TEST(FundamentalSolvers, RecoverTheEpipolarGeometryOfAStereoScene) {
  std::vector<bool> isInlier;
  GeometryModel truth;
  const std::vector<Correspondence> scene = stereoScene(40, 0, {}, 11, isInlier, truth);
  // Checks the scene against its own truth first; if they disagreed, the comparisons below would
  // say nothing about the solvers.
  ASSERT_LT(largestResidual(VerifyModel::fundamental, truth, scene), 1e-9);

  std::vector<GeometryModel> models;
  // Three equations from each correspondence make nine, enough for a matrix known up to scale.
  ASSERT_TRUE(fundamentalFromAffine(scene, {2, 17, 33}, models));
  ASSERT_EQ(models.size(), 1u);
  EXPECT_LT(fundamentalDifference(models[0], truth), 1e-6);
  EXPECT_LT(largestResidual(VerifyModel::fundamental, models[0], scene), 1e-5);

  // Without clearing, models[0] would still be the previous solver's result.
  models.clear();
  ASSERT_TRUE(fundamentalEightPoint(scene, firstIndices(40), {}, models));
  EXPECT_LT(fundamentalDifference(models[0], truth), 1e-6);

  models.clear();
  ASSERT_TRUE(fundamentalSevenPoint(scene, firstIndices(7), models));
  ASSERT_GE(models.size(), 1u);
  // det F = 0 is a cubic along the null-space family, hence at most three real roots.
  ASSERT_LE(models.size(), 3u);
  double closest = INFINITY;
  // Only one root needs to match the truth; the others fit the seven sample points but not
  // necessarily the rest of the scene.
  for (const GeometryModel& model : models) closest = std::fmin(closest, fundamentalDifference(model, truth));
  EXPECT_LT(closest, 1e-6);
  // Every solution is rank 2 and fits the seven points.
  for (const GeometryModel& model : models) {
    const double(&f)[3][3] = model.m;
    const double det = f[0][0] * (f[1][1] * f[2][2] - f[1][2] * f[2][1]) -
                       f[0][1] * (f[1][0] * f[2][2] - f[1][2] * f[2][0]) +
                       f[0][2] * (f[1][0] * f[2][1] - f[1][1] * f[2][0]);
    EXPECT_NEAR(det, 0, 1e-9);
    for (std::size_t k = 0; k < 7; ++k) EXPECT_LT(modelResidual(VerifyModel::fundamental, model, scene[k]), 1e-6);
  }
}

TEST(AffineSolvers, RecoverAnAffineMap) {
  GeometryModel truth;
  // With last row (0, 0, 1), w is 1 at every point, so the homography scene is an exactly affine
  // one.
  const double m[3][3] = {{0.9, 0.2, 15}, {-0.1, 1.1, -7}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) truth.m[r][c] = m[r][c];
  std::vector<bool> isInlier;
  const std::vector<Correspondence> scene = homographyScene(truth, 6, 0, {}, 5, isInlier);
  std::vector<GeometryModel> models;
  ASSERT_TRUE(affineFromCorrespondence(scene[4], models));
  ASSERT_TRUE(affineFromPoints(scene, firstIndices(6), {}, models));
  // Both solvers appended to the same list, so this checks the single-correspondence result and
  // the least-squares one.
  for (const GeometryModel& model : models) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(model.m[r][c], truth.m[r][c], 1e-9);
  }
  Correspondence plain = scene[0];
  plain.hasAffine = false;
  EXPECT_FALSE(affineFromCorrespondence(plain, models));
  // Three collinear points leave the map undetermined.
  std::vector<Correspondence> line(3, scene[0]);
  // Only the image 1 points move, to (0, 0), (10, 5) and (20, 10), all on y = x / 2.
  for (int k = 0; k < 3; ++k) line[k].x1 = 10.0 * k, line[k].y1 = 5.0 * k;
  EXPECT_FALSE(affineFromPoints(line, firstIndices(3), {}, models));
}

TEST(DegenerateSample, FindsCoincidentCollinearAndMirroredSamples) {
  std::vector<Correspondence> all(5);
  const double points[5][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}, {50, 0}};
  for (int k = 0; k < 5; ++k) {
    // Both images get the same coordinates, so any degeneracy comes from the layout of the points.
    all[k].x1 = all[k].x2 = points[k][0];
    all[k].y1 = all[k].y2 = points[k][1];
    all[k].hasAffine = true;
  }
  struct Case {
    const char* name;
    VerifyModel kind;
    bool useAffine;
    std::vector<std::size_t> sample;
    bool degenerate;
  };
  // Points 0, 1 and 4 all have y = 0, which makes {0, 1, 4, 3} degenerate although its four points
  // are distinct. The coincident cases repeat an index instead.
  const Case cases[] = {
      {"square", VerifyModel::homography, false, {0, 1, 2, 3}, false},
      {"three_on_a_line", VerifyModel::homography, false, {0, 1, 4, 3}, true},
      {"two_affine", VerifyModel::homography, true, {0, 4}, false},
      {"coincident", VerifyModel::homography, true, {0, 0}, true},
      {"fundamental_coincident", VerifyModel::fundamental, true, {0, 3, 3}, true},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message, since all cases share the expectation below.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(degenerateSample(c.kind, c.useAffine, all, c.sample, 1e-6), c.degenerate);
  }
  // A mirroring local map cannot come from a homography of a plane in front of the camera.
  all[4].a11 = -1;
  EXPECT_TRUE(degenerateSample(VerifyModel::homography, true, all, {0, 4}, 1e-6));
  all[4].hasAffine = false;
  EXPECT_TRUE(degenerateSample(VerifyModel::homography, true, all, {0, 4}, 1e-6));
}

}  // namespace
}  // namespace regdesc
