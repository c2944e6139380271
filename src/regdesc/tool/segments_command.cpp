// The segments command: segment region descriptors of one image into the common text
// format, with the angle file and an optional picture of the regions.
#include <regdesc/tool/segments_command.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/ellipse.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/filters/fixed_kernel_filters.h>
#include <regdesc/image/image_content.h>
#include <regdesc/segments/segment_image.h>
#include <regdesc/segments/segment_region_sift.h>
#include <regdesc/support/params.h>
#include <regdesc/tool/atomic_file.h>
#include <regdesc/tool/output_writer.h>

namespace regdesc {

namespace {

constexpr int exit_failure = 1;
constexpr int segment_descriptor_length = 128;  // 4 x 4 cells x 8 orientation bins

// A record goes into the output when its ellipse and descriptor are finite numbers. A
// region of one point has scale 0 and no ellipse: it is left out.
bool isWritable(const FeatureDescriptor& record) {
  if (!(record.getScale() > 0) || record.vec == nullptr) return false;
  double a, b, c;
  scaleShapeToEllipse(record.getScale(), record.getMi11(), record.getMi12(), record.getMi21(),
                      record.getMi22(), a, b, c);
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return false;
  if (!std::isfinite(record.getX()) || !std::isfinite(record.getY()) || !std::isfinite(record.getAngle()))
    return false;
  for (int i = 0; i < record.getSize(); ++i)
    if (!std::isfinite(record.vec[i])) return false;
  return true;
}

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

// The full-resolution segmentation of picture, as extractSegmentSift makes it, drawn in
// region colours.
std::unique_ptr<ImageContent> regionPicture(ImageContent& picture, float c, int minSize) {
  const unsigned width = picture.width, height = picture.height;
  ImageContent red(height, width, "float", 0.0f), green(height, width, "float", 0.0f),
      blue(height, width, "float", 0.0f);
  picture.get(&red, &green, &blue);
  smooth5(&red, &red);
  smooth5(&green, &green);
  smooth5(&blue, &blue);
  ImageContent grad(height, width, "float", 0.0f), ori(height, width, "float", 0.0f),
      labels(height, width, "float", 0.0f);
  int numSets = 0;
  std::vector<segment*> regions;
  segment_image(&red, &green, &blue, c, minSize, numSets, &grad, &ori, &labels, regions);
  for (segment* region : regions) delete region;
  auto drawn = std::make_unique<ImageContent>(height, width, "3uchar");
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      regionColour(static_cast<int>(labels.floatGray[y][x]), drawn->ucharRed[y][x],
                   drawn->ucharGreen[y][x], drawn->ucharBlue[y][x]);
    }
  }
  return drawn;
}

// A PNG written under a temporary name beside its target and renamed over it.
class AtomicPicture {
 public:
  ~AtomicPicture() {
    if (!temporary_.empty()) std::remove(temporary_.c_str());
  }
  bool write(ImageContent& picture, const std::string& target) {
    target_ = target;
    std::string pattern = target + ".tmpXXXXXX";
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0) return false;
    // mkstemp makes the file private; give it the permissions a plain fopen would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    close(descriptor);
    temporary_ = pattern;
    picture.writePNG(temporary_.c_str());
    std::FILE* check = std::fopen(temporary_.c_str(), "rb");
    if (check == nullptr) return false;
    const bool written = std::fseek(check, 0, SEEK_END) == 0 && std::ftell(check) > 0;
    std::fclose(check);
    return written;
  }
  bool publish() {
    if (temporary_.empty() || std::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    temporary_.clear();
    return true;
  }
  void unpublish() { std::remove(target_.c_str()); }

 private:
  std::string target_, temporary_;
};

void printSavingError(const std::string& name) {
  std::cout << "Saving error: " << name << std::endl;
}

}  // namespace

int runSegmentsCommand(const CommandLine& line) {
  // An image above --max-pixels is refused from its header, before anything is allocated.
  ImageContent picture(line.image.c_str(), static_cast<std::uint64_t>(line.maxPixels));
  if (picture.bufferType == BUF_NONE || picture.size == 0) {
    std::cout.flush();
    std::cerr << "error: cannot read image " << line.image << std::endl;
    return exit_failure;
  }

  Params params;
  params.put("feature_type.int", static_cast<double>(segment_sift_type));
  params.put("segmentation_col_threshold.int", static_cast<double>(line.segmentThreshold));
  params.put("segmentation_min_size.int", static_cast<double>(line.segmentMinSize));
  FeatureList records;
  extractSegmentSift(&picture, records, &params);

  std::ostringstream text;
  std::size_t written = 0;
  for (FeatureDescriptor* record : records) written += isWritable(*record) ? 1 : 0;
  text << segment_descriptor_length << '\n' << written << '\n';
  std::string angleLines;
  for (FeatureDescriptor* record : records) {
    if (!isWritable(*record)) continue;
    record->writeCommon(text);
    appendAngleLine(angleLines, record->getAngle(), record->getScale());
  }
  deleteDescriptors(records);

  AtomicPicture labels;
  if (!line.labelsPicture.empty()) {
    std::unique_ptr<ImageContent> drawn =
        regionPicture(picture, line.segmentThreshold, line.segmentMinSize);
    if (!labels.write(*drawn, line.labelsPicture)) {
      printSavingError(line.labelsPicture);
      return exit_failure;
    }
  }
  AtomicFile descriptorFile, angleFile;
  const std::string body = text.str();
  const bool ready = descriptorFile.open(line.output) &&
                     angleFile.open(line.output + ".angle") && descriptorFile.write(body) &&
                     angleFile.write(angleLines) && descriptorFile.finish() && angleFile.finish();
  if (!ready) {
    printSavingError(line.output);
    return exit_failure;
  }
  // All files appear, or none: each is put in place and taken back if a later one fails.
  const bool withLabels = !line.labelsPicture.empty();
  if (withLabels && !labels.publish()) {
    printSavingError(line.labelsPicture);
    return exit_failure;
  }
  if (!angleFile.publish()) {
    if (withLabels) labels.unpublish();
    printSavingError(line.output);
    return exit_failure;
  }
  if (!descriptorFile.publish()) {
    angleFile.unpublish();
    if (withLabels) labels.unpublish();
    printSavingError(line.output);
    return exit_failure;
  }
  return 0;
}

}  // namespace regdesc
