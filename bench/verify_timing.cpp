// Times match verification on files, the estimation alone (files read beforehand), as
// OpenCV's cv_verify of the peer kit times its own call.
//   verify_timing [--model M] [--points] [--threshold PX] [--repeat N] DESC1 DESC2 MATCHES [INLIERS]
// Reads the angle files beside DESC1 and DESC2 when present (--points ignores them).
// Prints "ms=T samples=S inliers=K matches=M affine=0|1" with T the median of N runs
// (default 5), and writes the inliers and INLIERS.model like the verify command.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <regdesc/matching/angle_file.h>
#include <regdesc/matching/descriptor_set.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/verify_files.h>
#include <regdesc/verification/verify_matches.h>

namespace {

using namespace regdesc;

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  VerifyOptions options;
  int repeat = 5;
  std::vector<std::string> positional;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "--model" && k + 1 < argc) {
      if (!parseVerifyModel(argv[++k], options.model)) return fail("unknown model");
    } else if (word == "--points") {
      options.useAffine = false;
    } else if (word == "--threshold" && k + 1 < argc) {
      options.threshold = std::atof(argv[++k]);
    } else if (word == "--repeat" && k + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++k]));
    } else {
      positional.push_back(word);
    }
  }
  if (positional.size() < 3) return fail("usage: verify_timing [options] DESC1 DESC2 MATCHES [INLIERS]");
  std::string message;
  DescriptorSet set1, set2;
  std::vector<DescriptorMatch> matches;
  if (!readDescriptorSet(positional[0].c_str(), set1, message) ||
      !readDescriptorSet(positional[1].c_str(), set2, message) ||
      !readMatchFile(positional[2].c_str(), matches, message))
    return fail(message);
  std::vector<float> angles1, angles2;
  const std::string angle1 = positional[0] + ".angle", angle2 = positional[1] + ".angle";
  if (isRegularFile(angle1.c_str()) && isRegularFile(angle2.c_str()) &&
      (!readAngleFile(angle1.c_str(), angles1, message) || !readAngleFile(angle2.c_str(), angles2, message)))
    return fail(message);
  std::vector<Correspondence> correspondences;
  if (!makeCorrespondences(set1, angles1, set2, angles2, matches, correspondences, message)) return fail(message);
  std::vector<double> times;
  VerifyResult result;
  bool ok = false;
  for (int r = 0; r < repeat; ++r) {
    const auto start = std::chrono::steady_clock::now();
    ok = verifyMatches(correspondences, options, result, message);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  if (!ok) return fail(message);
  std::printf("ms=%.4f samples=%zu inliers=%zu matches=%zu affine=%d\n", times[times.size() / 2], result.samples,
              result.inliers.size(), matches.size(), result.usedAffine ? 1 : 0);
  if (positional.size() > 3) {
    std::ofstream(positional[3]) << formatMatches(inlierMatches(matches, result));
    std::ofstream(positional[3] + ".model") << formatModel(result.model);
  }
  return 0;
}
