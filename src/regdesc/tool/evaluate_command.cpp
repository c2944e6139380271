// The evaluate command: inputs read, the evaluation, the report files published.
#include <regdesc/tool/evaluate_command.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <regdesc/drawing/curve_plot.h>
#include <regdesc/evaluation/descriptor_rows.h>
#include <regdesc/evaluation/evaluation_report.h>
#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/homography_accuracy.h>
#include <regdesc/evaluation/region_evaluation.h>
#include <regdesc/evaluation/region_set.h>
#include <regdesc/tool/image_input.h>
#include <regdesc/tool/output_files.h>

namespace regdesc {

namespace {

// The regions to evaluate, from the region file; with a descriptor file, each region
// also gets the descriptor rows computed for it (checked to follow the regions).
bool readSet(const std::string& regions, const std::string& descriptors, RegionSet& set,
             std::string& error) {
  // The region file alone decides which regions are evaluated; a descriptor file only adds rows to
  // them.
  if (!readRegionFile(regions.c_str(), set, error)) return false;
  if (descriptors.empty()) return true;
  RegionSet rows;
  // The rows are matched to the regions only once they have been read, and a failure of either
  // step leaves its reason in error.
  return readRegionFile(descriptors.c_str(), rows, error) &&
         attachDescriptorRows(set, rows, regions, descriptors, error);
}

}  // namespace

int runEvaluateCommand(const CommandLine& line, RunContext& context) {
  std::string error;
  // The folder is made at the end: until then, it or the folder to make it in must take
  // new files.
  struct stat folderStatus {};
  // For an existing folder "out" the path checked is "out/summary.json"; for a missing one it is
  // "out" itself, which asks whether its parent can take it.
  const bool folderExists = stat(line.outFolder.c_str(), &folderStatus) == 0;
  if (!checkOutputPaths({folderExists ? line.outFolder + "/summary.json" : line.outFolder}, error))
    return context.error(error);
  // The images serve for their width and height only; the evaluation does not look at their
  // samples.
  std::unique_ptr<ImageContent> image1 = readImage(line.image, context.maxPixels, error);
  if (image1 == nullptr) return context.error(error);
  std::unique_ptr<ImageContent> image2 = readImage(line.image2, context.maxPixels, error);
  if (image2 == nullptr) return context.error(error);
  RegionSet regions1, regions2;
  Homography homography;
  // The reads stop at the first failure, so error holds the reason for that file and is not
  // overwritten by a later one.
  if (!readSet(line.regions, line.descriptors1, regions1, error) ||
      !readSet(line.regions2, line.descriptors2, regions2, error) ||
      !readHomographyFile(line.homography.c_str(), homography, error))
    return context.error(error);
  Homography estimated;
  const bool withEstimate = !line.estimatedHomography.empty();
  if (withEstimate && !readHomographyFile(line.estimatedHomography.c_str(), estimated, error))
    return context.error(error);

  std::vector<InputFile> inputs;
  // The order here is the order of the inputs in the summary. Optional files that were not given
  // have an empty path and are skipped.
  const std::pair<const char*, std::string> named[] = {
      {"image1", line.image}, {"regions1", line.regions}, {"image2", line.image2},
      {"regions2", line.regions2}, {"homography", line.homography},
      {"descriptors1", line.descriptors1}, {"descriptors2", line.descriptors2},
      {"estimated_homography", line.estimatedHomography}};
  for (const auto& [role, path] : named) {
    if (path.empty()) continue;
    // The entry is added first and filled in place. If that fails the command ends, so a
    // half-filled entry never reaches the report.
    inputs.emplace_back();
    if (!describeInputFile(role, path, inputs.back(), error)) return context.error(error);
  }

  EvaluationOptions options;
  options.overlapThreshold = line.overlapThreshold;
  options.matchThreshold = line.matchOverlap;
  options.normalisedRadius = line.normalisedRadius;
  options.threads = context.threads;
  RegionEvaluation result;
  if (!evaluateRegions(regions1, {image1->width, image1->height}, regions2,
                       {image2->width, image2->height}, homography, options, result, error))
    return context.error(error);
  double cornerError = 0;
  // The estimate is compared with the known homography over the size of image 1. Without an
  // estimate cornerError stays 0 and is neither written nor printed.
  if (withEstimate &&
      !meanCornerError(estimated, homography, {image1->width, image1->height}, cornerError, error))
    return context.error(error);

  // Made only after the evaluation has succeeded, so bad input leaves no new folder. mkdir makes
  // one level, so the parent must exist; EEXIST is accepted because the folder may have been there
  // from the start.
  if (mkdir(line.outFolder.c_str(), 0777) != 0 && errno != EEXIST)
    return context.error("cannot make folder " + line.outFolder + ": " + std::strerror(errno));
  const std::string folder = line.outFolder + "/";
  OutputFiles files;
  // A null pointer tells the summary that there is no corner error, which a plain 0 could not,
  // being a valid result.
  files.add(folder + "summary.json", evaluationSummaryJson(result, options, inputs, withEstimate ? &cornerError : nullptr));
  files.add(folder + "curves.csv", evaluationCurvesCsv(result));
  // The plot needs descriptors. If drawing fails the command returns before publish, so the
  // summary and the curves are not written either.
  if (result.hasDescriptors) {
    Picture picture;
    if (!drawCurves(result, {}, picture, error)) return context.error(error);
    files.add(folder + "curves.png", std::move(picture.bytes));
  }
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  std::ostream& console = context.console();
  // One line grows with the inputs, for example "repeatability 0.5 (120 correspondences), matching
  // score 0.4, corner error 1.2 px".
  console << "repeatability " << result.repeatability << " (" << result.correspondences.size()
          << " correspondences)";
  if (result.hasDescriptors) console << ", matching score " << result.matchingScore;
  if (withEstimate) console << ", corner error " << cornerError << " px";
  console << std::endl;
  return 0;
}

}  // namespace regdesc
