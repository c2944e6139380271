// The settings of match verification, with their defaults and limits: the one contract
// the command line and Python convert to.
#pragma once

#include <cstdint>
#include <string>

#include <regdesc/verification/geometry_model.h>

namespace regdesc {

struct VerifyOptions {
  VerifyModel model = VerifyModel::homography;
  // Largest residual of an inlier, pixels (> 0, finite): the transfer distance in image 2
  // for homographies and affine maps, the Sampson distance for fundamental matrices. The
  // score weighs residuals below it by how well they fit (see consensus_score.h).
  double threshold = 3.0;
  // Sampling stops once a better model would have been found with this probability, in
  // (0, 1).
  double confidence = 0.999;
  // Most samples drawn, 1 .. max_verify_iterations.
  int maxIterations = 10000;
  // Seed of the sampler: the same seed gives the same result.
  std::uint64_t seed = 0;
  // Threads that solve and score the samples of a batch (0: every core, negative: 1). The
  // result does not depend on it.
  int threads = 1;
  // Use the local affine maps (samples of 2 for a homography, 3 for a fundamental matrix,
  // 1 for an affine map) when the correspondences carry them; otherwise point samples of
  // 4, 7 and 3.
  bool useAffine = true;
};

constexpr int max_verify_iterations = 10000000;

// False with a one-line message naming the value when an option is out of range.
bool checkVerifyOptions(const VerifyOptions& options, std::string& message);

// "homography", "fundamental", "affine".
const char* verifyModelName(VerifyModel model);
bool parseVerifyModel(const std::string& name, VerifyModel& model);

// The fewest correspondences a model can be verified on: 4 (homography), 8
// (fundamental), 3 (affine).
std::size_t minVerifyMatches(VerifyModel model);

}  // namespace regdesc
