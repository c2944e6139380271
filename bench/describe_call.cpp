// Times the library's describing call on one image and region file, as a program would
// call it: a fresh copy of the loaded image, then describeRegions. The baseline of
// bench/python_describe_bench.py, which times the same work through the Python module.
//   describe_call DESCRIPTOR ANGLE_MODE IMAGE REGIONS THREADS REPEATS
// Prints one line per repeat: "seconds ROWS".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include <regdesc/describing/describe_regions.h>
#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/features/region_file.h>
#include <regdesc/image/image_content.h>
#include <regdesc/tool/image_input.h>

namespace {

// A copy of a freshly read image (8-bit grey or colour): describeRegions converts its
// image in place, so every repeat starts from the image as read.
std::unique_ptr<regdesc::ImageContent> copyOf(const regdesc::ImageContent& image) {
  auto copy = std::make_unique<regdesc::ImageContent>();
  if (image.bufferType == regdesc::BUF_3UCHAR) {
    copy->init3UChar(image.height, image.width);
    std::memcpy(copy->ucharRed[0], image.ucharRed[0], image.size);
    std::memcpy(copy->ucharGreen[0], image.ucharGreen[0], image.size);
    std::memcpy(copy->ucharBlue[0], image.ucharBlue[0], image.size);
  } else {
    copy->initUChar(image.height, image.width);
    std::memcpy(copy->ucharGray[0], image.ucharGray[0], image.size);
  }
  return copy;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s descriptor angle_mode image regions threads repeats\n", argv[0]);
    return 1;
  }
  const regdesc::DescriptorInfo* descriptor = regdesc::findDescriptor(argv[1]);
  if (descriptor == nullptr) {
    std::fprintf(stderr, "unknown descriptor %s\n", argv[1]);
    return 1;
  }
  std::string error;
  std::unique_ptr<regdesc::ImageContent> image =
      regdesc::readImage(argv[3], regdesc::default_max_image_pixels, error);
  std::vector<regdesc::RegionEllipse> regions;
  std::ostringstream messages;
  if (image == nullptr || !regdesc::readRegionFile(argv[4], regions, messages, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  regdesc::DescribeOptions options;
  options.descriptor = descriptor;
  options.angleMode = std::atoi(argv[2]);
  options.threads = std::atoi(argv[5]);
  const int repeats = std::atoi(argv[6]);
  for (int k = 0; k < repeats; ++k) {
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<regdesc::ImageContent> picture = copyOf(*image);
    regdesc::DescribedRegions described;
    if (!regdesc::describeRegions(*picture, regions, options, described, {}, messages, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::printf("%.6f %zu\n", seconds.count(), described.rows());
  }
  return 0;
}
