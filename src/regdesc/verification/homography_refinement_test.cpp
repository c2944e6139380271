#include <regdesc/verification/homography_refinement.h>

#include <gtest/gtest.h>

#include <numeric>

#include <regdesc/verification/model_solvers.h>
#include <regdesc/verification/verification_test_util.h>

namespace regdesc {
namespace {

double transferCost(const GeometryModel& h, const std::vector<Correspondence>& all) {
  double sum = 0;
  for (const Correspondence& c : all) sum += modelSquaredResidual(VerifyModel::homography, h, c);
  return sum;
}

// From a perturbed start, the refinement returns to an exact homography; on noisy points
// it lowers the transfer cost below that of the direct linear transform.
TEST(RefineHomography, MinimisesTheTransferDistances) {
  const GeometryModel truth = planeHomography();
  std::vector<bool> isInlier;
  const std::vector<Correspondence> exact = homographyScene(truth, 50, 0, {}, 3, isInlier);
  std::vector<std::size_t> all(exact.size());
  std::iota(all.begin(), all.end(), 0);
  const std::vector<double> ones(exact.size(), 1.0);
  GeometryModel start = truth;
  start.m[0][2] += 2;
  start.m[2][0] += 2e-5;
  ASSERT_TRUE(refineHomography(exact, all, ones, start));
  EXPECT_LT(largestTransferDifference(start, truth), 1e-6);

  const std::vector<Correspondence> noisy = homographyScene(truth, 200, 0, {1.0, 0}, 4, isInlier);
  std::vector<std::size_t> every(noisy.size());
  std::iota(every.begin(), every.end(), 0);
  std::vector<GeometryModel> fitted;
  ASSERT_TRUE(homographyFromPoints(noisy, every, {}, fitted));
  GeometryModel refined = fitted[0];
  ASSERT_TRUE(refineHomography(noisy, every, std::vector<double>(noisy.size(), 1.0), refined));
  EXPECT_LT(transferCost(refined, noisy), transferCost(fitted[0], noisy));

  // Too few points: the model is left as it was.
  GeometryModel same = start;
  EXPECT_FALSE(refineHomography(exact, {0, 1, 2}, {1, 1, 1}, same));
  EXPECT_EQ(same.m[0][2], start.m[0][2]);
}

}  // namespace
}  // namespace regdesc
