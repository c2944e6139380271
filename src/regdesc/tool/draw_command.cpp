// The draw command: inputs read, the picture drawn and published.
#include <regdesc/tool/draw_command.h>

#include <memory>
#include <sstream>

#include <regdesc/drawing/match_drawing.h>
#include <regdesc/drawing/region_drawing.h>
#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_set.h>
#include <regdesc/features/region_file.h>
#include <regdesc/matching/angle_file.h>
#include <regdesc/matching/match_file.h>
#include <regdesc/tool/image_input.h>
#include <regdesc/tool/output_files.h>

namespace regdesc {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The matches of a matches file as pairs of regions.
bool readMatches(const std::string& path, std::vector<RegionMatch>& matches, std::string& error) {
  std::vector<DescriptorMatch> read;
  if (!readMatchFile(path.c_str(), read, error)) return false;
  for (const DescriptorMatch& match : read) matches.push_back({match.index1, match.index2});
  return true;
}

// The regions of a region or descriptor file, read as every describing command reads
// them (centres in float, ellipses in double), so that a picture drawn from the same
// file here or from read_regions' array in Python is the same picture.
bool readDrawnRegions(const std::string& path, std::vector<EllipseRegion>& regions,
                      RunContext& context, std::string& error) {
  std::vector<RegionEllipse> read;
  std::vector<std::string> warnings;
  std::ostringstream classicLines;  // the count warning is among warnings, with the name
  if (!readRegionFile(path.c_str(), read, classicLines, warnings, error)) return false;
  for (const std::string& warning : warnings) context.warning(warning);
  regions.clear();
  for (const RegionEllipse& r : read)
    regions.push_back({static_cast<double>(r.x), static_cast<double>(r.y), r.a, r.b, r.c});
  return true;
}

}  // namespace

int runDrawCommand(const CommandLine& line, RunContext& context) {
  std::string error;
  if (!checkOutputPaths({line.output}, error)) return context.error(error);
  std::unique_ptr<ImageContent> image = readImage(line.image, context.maxPixels, error);
  if (image == nullptr) return context.error(error);
  std::vector<EllipseRegion> regions;
  if (!readDrawnRegions(line.regions, regions, context, error)) return context.error(error);
  const PictureFormat format = endsWith(line.output, ".svg") ? PictureFormat::svg : PictureFormat::png;
  Picture picture;
  if (line.matches.empty()) {
    std::vector<float> angles;
    if (!line.angles.empty() && !readAngleFile(line.angles.c_str(), angles, error)) return context.error(error);
    RegionDrawingOptions options;
    options.format = format;
    if (!drawRegions(*image, regions, angles, options, picture, error))
      return context.error(error);
  } else {
    std::unique_ptr<ImageContent> image2 = readImage(line.image2, context.maxPixels, error);
    if (image2 == nullptr) return context.error(error);
    std::vector<EllipseRegion> regions2;
    std::vector<RegionMatch> matches;
    if (!readDrawnRegions(line.regions2, regions2, context, error) ||
        !readMatches(line.matches, matches, error))
      return context.error(error);
    Homography homography;
    if (!line.homography.empty() && !readHomographyFile(line.homography.c_str(), homography, error))
      return context.error(error);
    MatchDrawingOptions options;
    options.format = format;
    if (!drawMatches(*image, *image2, regions, regions2, matches,
                     line.homography.empty() ? nullptr : &homography, options, picture, error))
      return context.error(error);
  }
  if (picture.skippedRegions > 0)
    context.warning(std::to_string(picture.skippedRegions) + " regions could not be drawn (not proper ellipses)");
  OutputFiles files;
  files.add(line.output, std::move(picture.bytes));
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  return 0;
}

}  // namespace regdesc
