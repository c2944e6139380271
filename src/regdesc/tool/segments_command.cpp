// The segments command: segment region descriptors of one image into the common text
// format, with the angle file and an optional picture of the regions.
#include <regdesc/tool/segments_command.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/descriptor_lines.h>
#include <regdesc/features/ellipse.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>
#include <regdesc/segments/segment_region_sift.h>
#include <regdesc/support/params.h>
#include <regdesc/tool/image_input.h>
#include <regdesc/tool/output_files.h>
#include <regdesc/tool/picture_png.h>

namespace regdesc {

namespace {

constexpr int segment_descriptor_length = 128;  // 4 x 4 cells x 8 orientation bins

// A colour for region number k that looks random but is the same on every machine;
// label 0 (pixels near the border, which belong to no region) is black.
void regionColour(int k, unsigned char& red, unsigned char& green, unsigned char& blue) {
  if (k <= 0) {
    red = green = blue = 0;
    return;
  }
  std::uint32_t h = static_cast<std::uint32_t>(k) * 0x9E3779B1u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  h ^= h >> 13;
  // Kept away from black so that regions stand out from the border.
  red = static_cast<unsigned char>(48 + (h & 0xFF) % 208);
  green = static_cast<unsigned char>(48 + ((h >> 8) & 0xFF) % 208);
  blue = static_cast<unsigned char>(48 + ((h >> 16) & 0xFF) % 208);
}

// The region labels drawn in region colours.
std::unique_ptr<ImageContent> regionPicture(const ImageContent& labels) {
  const unsigned width = labels.width, height = labels.height;
  auto drawn = std::make_unique<ImageContent>(height, width, "3uchar");
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      regionColour(static_cast<int>(labels.floatGray[y][x]), drawn->ucharRed[y][x],
                   drawn->ucharGreen[y][x], drawn->ucharBlue[y][x]);
    }
  }
  return drawn;
}

}  // namespace

int runSegmentsCommand(const CommandLine& line, RunContext& context) {
  std::string error;
  const std::string angleFile = !line.angles.empty()                    ? line.angles
                                : line.output != standard_output_name ? line.output + ".angle"
                                                                       : std::string();
  if (!checkOutputPaths({line.output, angleFile, line.labelsPicture}, error)) return context.error(error);
  // An image above --max-pixels is refused from its header, before anything is allocated.
  std::unique_ptr<ImageContent> picture = readImage(line.image, context.maxPixels, error);
  if (picture == nullptr) return context.error(error);

  Params params;
  params.put("feature_type.int", static_cast<double>(segment_sift_type));
  params.put("segmentation_col_threshold.int", static_cast<double>(line.segmentThreshold));
  params.put("segmentation_min_size.int", static_cast<double>(line.segmentMinSize));
  FeatureList records;
  const bool withLabels = !line.labelsPicture.empty();
  ImageContent labels(picture->height, picture->width, "float", 0.0f);
  // Segments written to standard output keep it for themselves: no counts there.
  std::ostream& console = line.output == standard_output_name ? nullConsole() : context.console();
  extractSegmentSift(picture.get(), records, &params, withLabels ? &labels : nullptr, console);

  std::ostringstream text;
  std::size_t written = 0;
  for (FeatureDescriptor* record : records) written += isWritableSegmentRecord(*record) ? 1 : 0;
  text << segment_descriptor_length << '\n' << written << '\n';
  std::string angleLines;
  for (FeatureDescriptor* record : records) {
    if (!isWritableSegmentRecord(*record)) continue;
    record->writeCommon(text);
    appendAngleLine(angleLines, record->getAngle(), record->getScale());
  }
  deleteDescriptors(records);

  OutputFiles files;
  files.add(line.output, text.str());
  if (!angleFile.empty()) files.add(angleFile, std::move(angleLines));
  if (withLabels) {
    std::string png;
    if (!encodePicturePng(*regionPicture(labels), png)) return context.error("cannot write " + line.labelsPicture);
    files.add(line.labelsPicture, std::move(png));
  }
  std::string failed;
  if (!files.publish(std::cout, failed)) return context.error("cannot write " + failed);
  return 0;
}

}  // namespace regdesc
