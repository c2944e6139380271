// The detect command: image in, the detector, the region file (and the MSER file) out.
#include <regdesc/tool/detect_command.h>

#include <cmath>
#include <memory>
#include <sstream>

#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/mser.h>
#include <regdesc/detectors/mser_features.h>
#include <regdesc/detectors/region_file.h>
#include <regdesc/support/parallel_tasks.h>
#include <regdesc/tool/image_input.h>
#include <regdesc/tool/output_files.h>

namespace regdesc {

namespace {

// Keeps the first count records (the strongest, or MSER's first in its order).
void keepFirst(FeatureList& regions, std::size_t first, int count) {
  // A count of zero or less means no limit. Records before first were in the list when the caller
  // began and are not counted; first must not exceed the list's size, or the unsigned difference
  // wraps.
  if (count <= 0 || regions.size() - first <= static_cast<std::size_t>(count)) return;
  // The list holds plain pointers, so the records cut off are deleted before resize drops them.
  // With first 2, count 3 and 9 records, 5 to 8 are deleted and 5 stay.
  for (std::size_t k = first + static_cast<std::size_t>(count); k < regions.size(); ++k) delete regions[k];
  regions.resize(first + static_cast<std::size_t>(count));
}

bool detectMser(const ImageContent& image, const CommandLine& line, float radius,
                FeatureList& regions, std::vector<MserRegion>* found, std::string& error) {
  MserOptions options = line.mser;
  options.radius = radius;
  std::vector<MserRegion> mser;
  if (!detectMserRegions(image, options, mser, error)) return false;
  // Taken before appending, so that the limit applies to this image's records alone.
  const std::size_t first = regions.size();
  appendMserFeatures(mser, radius, regions);
  keepFirst(regions, first, line.maxRegions);
  // The caller's list is cut to the same limit as the records, and is written only after detection
  // has succeeded.
  if (found != nullptr) {
    if (line.maxRegions > 0 && mser.size() > static_cast<std::size_t>(line.maxRegions))
      mser.resize(static_cast<std::size_t>(line.maxRegions));
    *found = std::move(mser);
  }
  return true;
}

}  // namespace

float detectorRadiusOf(const CommandLine& line, DetectionUse use) {
  // NaN marks a radius that was not given. It equals nothing, itself included, hence isnan and not
  // a comparison.
  return std::isnan(line.detectorRadius) ? defaultDetectorRadius(line.detector, use)
                                         : line.detectorRadius;
}

bool detectForCommand(const ImageContent& image, const CommandLine& line, DetectionUse use,
                      int threads, FeatureList& regions, std::string& error,
                      std::vector<MserRegion>* mser) {
  const float radius = detectorRadiusOf(line, use);
  // MSER takes its own options from the line and leaves threads unused. This is the one branch
  // that fills the mser list; for other detectors it stays as the caller passed it.
  if (line.detector == "mser") return detectMser(image, line, radius, regions, mser, error);
  DetectorOptions options;
  options.name = line.detector;
  options.threshold = line.detectorThreshold;
  options.maxRegions = line.maxRegions;
  options.radius = radius;
  options.upsample = line.upsample;
  options.threads = threads;
  options.denseStep = line.denseStep;
  options.denseScales = line.denseScales;
  return detectRegions(image, options, regions, error);
}

int runDetectCommand(const CommandLine& line, RunContext& context) {
  std::string error;
  // Output paths are checked first, so a bad one is reported before time goes into reading and
  // detecting.
  if (!checkOutputPaths({line.output, line.mserFile}, error)) return context.error(error);
  std::unique_ptr<ImageContent> image = readImage(line.image, context.maxPixels, error);
  if (image == nullptr) return context.error(error);
  FeatureList regions;
  std::vector<MserRegion> mser;
  // The same use is passed to detectForCommand below, so the MSER file states the radius the
  // detection worked with.
  const float radius = detectorRadiusOf(line, DetectionUse::regionFile);
  const bool detected = detectForCommand(*image, line, DetectionUse::regionFile,
                                         resolveThreads(context.threads), regions, error, &mser);
  if (!detected) {
    // The records are freed on failure too, as the list does not do it for the plain pointers it
    // may already hold.
    deleteDescriptors(regions);
    return context.error(error + ": " + line.image);
  }
  std::ostringstream text;
  writeRegionText(regions, text, line.fullFormat ? 0 : 1);
  // Taken before the records are freed, for the line printed at the end.
  const std::size_t count = regions.size();
  deleteDescriptors(regions);

  OutputFiles files;
  files.add(line.output, text.str());
  if (!line.mserFile.empty()) {
    files.add(line.mserFile, mserFileText(mser, radius));
  }
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  // When the regions go to standard output, the count is left out so that it does not mix with
  // them.
  if (line.output != standard_output_name) context.console() << count << " regions" << std::endl;
  return 0;
}

}  // namespace regdesc
