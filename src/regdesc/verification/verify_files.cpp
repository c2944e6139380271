// Reading the inputs of a verification and verifying them.
#include <regdesc/verification/verify_files.h>

#include <regdesc/matching/angle_file.h>
#include <regdesc/matching/descriptor_set.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/support/regular_file.h>
#include <regdesc/verification/correspondence.h>

namespace regdesc {

namespace {

// The angles beside a descriptor file, or none when there is no angle file.
bool readAnglesBeside(const char* descriptors, std::vector<float>& angles, std::string& message) {
  // An empty vector is how the rest of the code recognises a missing angle file, so values left
  // from an earlier call must go before the existence test.
  angles.clear();
  const std::string path = std::string(descriptors) + ".angle";
  // A missing file counts as success with no angles. Only a file that exists and cannot be read
  // makes the call fail.
  if (!isRegularFile(path.c_str())) return true;
  return readAngleFile(path.c_str(), angles, message);
}

// The shared second half of both entry points, run once sets and matches are in memory. The paths
// serve only to find the angle files and to name them in messages. inliers is assigned after
// verifyMatches succeeds, so a failure leaves it as the caller cleared it.
bool verifySets(const char* desc1, const DescriptorSet& set1, const char* desc2, const DescriptorSet& set2,
                const std::vector<DescriptorMatch>& matches, const VerifyOptions& options,
                std::vector<DescriptorMatch>& inliers, VerifyResult& result, std::string& message) {
  std::vector<float> angles1, angles2;
  if (!readAnglesBeside(desc1, angles1, message) || !readAnglesBeside(desc2, angles2, message)) return false;
  // An angle file that does not belong to its descriptor file is named in the message.
  if (!angles1.empty() && angles1.size() != set1.count()) {
    message = "angle file " + std::string(desc1) + ".angle holds " + std::to_string(angles1.size()) +
              " angles for " + std::to_string(set1.count()) + " descriptors";
    return false;
  }
  // The second image gets the same check on its own, so either side may lack angles without
  // failing here.
  if (!angles2.empty() && angles2.size() != set2.count()) {
    message = "angle file " + std::string(desc2) + ".angle holds " + std::to_string(angles2.size()) +
              " angles for " + std::to_string(set2.count()) + " descriptors";
    return false;
  }
  std::vector<Correspondence> correspondences;
  // Correspondence k has to stem from match k, because inlierMatches uses the verified indices to
  // look up entries of matches.
  if (!makeCorrespondences(set1, angles1, set2, angles2, matches, correspondences, message)) return false;
  if (!verifyMatches(correspondences, options, result, message)) return false;
  inliers = inlierMatches(matches, result);
  return true;
}

}  // namespace

// Indices are used without a bounds check, so result must come from verifying this very list of
// matches.
std::vector<DescriptorMatch> inlierMatches(const std::vector<DescriptorMatch>& matches, const VerifyResult& result) {
  std::vector<DescriptorMatch> inliers;
  inliers.reserve(result.inliers.size());
  for (std::size_t index : result.inliers) inliers.push_back(matches[index]);
  return inliers;
}

bool verifyMatchFiles(const char* desc1, const char* desc2, const char* matchesPath, const VerifyOptions& options,
                      std::vector<DescriptorMatch>& matches, std::vector<DescriptorMatch>& inliers,
                      VerifyResult& result, std::string& message) {
  matches.clear();
  inliers.clear();
  // Checked before any file is opened, so a bad setting is reported without the cost of reading
  // the descriptors.
  if (!checkVerifyOptions(options, message)) return false;
  DescriptorSet set1, set2;
  if (!readDescriptorSet(desc1, set1, message) || !readDescriptorSet(desc2, set2, message) ||
      !readMatchFile(matchesPath, matches, message))
    return false;
  return verifySets(desc1, set1, desc2, set2, matches, options, inliers, result, message);
}

bool matchAndVerifyFiles(const char* desc1, const char* desc2, const MatchOptions& matchOptions,
                         const VerifyOptions& options, std::vector<DescriptorMatch>& matches,
                         std::vector<DescriptorMatch>& inliers, VerifyResult& result, std::string& message) {
  matches.clear();
  inliers.clear();
  if (!checkVerifyOptions(options, message)) return false;
  DescriptorSet set1, set2;
  if (!readDescriptorSet(desc1, set1, message) || !readDescriptorSet(desc2, set2, message)) return false;
  // Full-precision matches stay in a local list; the caller receives the round-tripped ones. With
  // six significant digits, distances 0.12345678 and 0.12345681 both become 0.123457.
  std::vector<DescriptorMatch> found;
  if (!matchDescriptors(set1, set2, matchOptions, found, message)) return false;
  // The distances as the file holds them: the sampler's order must not depend on digits
  // the file does not keep.
  if (!parseMatches(formatMatches(found), "matches", matches, message)) return false;
  return verifySets(desc1, set1, desc2, set2, matches, options, inliers, result, message);
}

}  // namespace regdesc
