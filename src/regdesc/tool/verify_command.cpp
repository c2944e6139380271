// The verify command: inputs read, the matches verified, inliers and model published.
#include <regdesc/tool/verify_command.h>

#include <regdesc/matching/match_file.h>
#include <regdesc/verification/verify_files.h>
#include <regdesc/tool/output_files.h>

namespace regdesc {

// Both texts are formatted before publish is called, and a failure returns before the count line,
// so a count is printed only for files that were written.
int publishVerification(const std::string& inliersPath, const std::vector<DescriptorMatch>& matches,
                        const std::vector<DescriptorMatch>& inliers, const VerifyResult& result,
                        RunContext& context) {
  OutputFiles files;
  files.add(inliersPath, formatMatches(inliers));
  // With "-" there is no file name to append ".model" to, so the model is left out.
  if (inliersPath != standard_output_name) files.add(inliersPath + ".model", formatModel(result.model));
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  // With "-" the inliers occupy standard output, so no count line is mixed into them.
  if (inliersPath != standard_output_name)
    context.console() << inliers.size() << " inliers of " << matches.size() << " matches" << std::endl;
  return 0;
}

int runVerifyCommand(const CommandLine& line, RunContext& context) {
  VerifyOptions options = line.verify;
  // The thread count of the run replaces whatever line.verify holds.
  options.threads = context.threads;
  std::vector<DescriptorMatch> matches, inliers;
  VerifyResult result;
  std::string error;
  if (!verifyMatchFiles(line.regions.c_str(), line.regions2.c_str(), line.matches.c_str(), options, matches, inliers,
                        result, error))
    return context.error(error);
  return publishVerification(line.inliers, matches, inliers, result, context);
}

}  // namespace regdesc
