// The match command: both files read, matched exactly, the matches published.
#include <regdesc/tool/match_command.h>

#include <regdesc/matching/descriptor_file_matching.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/verification/verify_files.h>
#include <regdesc/tool/output_files.h>
#include <regdesc/tool/verify_command.h>

namespace regdesc {

// Options are filled from the command line, then one of two paths runs: matching with
// verification, which hands its results to publishVerification, or plain matching, which formats
// and publishes the matches here.
int runMatchCommand(const CommandLine& line, RunContext& context) {
  MatchOptions options;
  // Zero or less means no ratio was given, and the default of MatchOptions stays. For maxDistance
  // zero is a real limit, so only a negative value counts as not given.
  if (line.ratio > 0) options.ratio = line.ratio;
  options.mutual = line.mutual;
  if (line.maxDistance >= 0) options.maxDistance = line.maxDistance;
  options.threads = context.threads;
  std::vector<DescriptorMatch> matches;
  std::string error;
  // Checked before the matching, so a bad output name costs no computation.
  if (!checkOutputPaths({line.output}, error)) return context.error(error);
  if (line.verifyMatches) {
    // Match and verify in one run: MATCHES receives the inliers, MATCHES.model the model.
    VerifyOptions verify = line.verify;
    // Both stages take their thread count from the context, whatever line.verify holds.
    verify.threads = context.threads;
    std::vector<DescriptorMatch> inliers;
    VerifyResult result;
    if (!matchAndVerifyFiles(line.regions.c_str(), line.regions2.c_str(), options, verify, matches, inliers, result,
                             error))
      return context.error(error);
    return publishVerification(line.output, matches, inliers, result, context);
  }
  if (!matchDescriptorFiles(line.regions.c_str(), line.regions2.c_str(), options, matches, error))
    return context.error(error);
  OutputFiles files;
  files.add(line.output, formatMatches(matches));
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  // The count is left out when the matches themselves go to standard output.
  if (line.output != standard_output_name) context.console() << matches.size() << " matches" << std::endl;
  return 0;
}

}  // namespace regdesc
