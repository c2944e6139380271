// What a region-detection command does, as a plain program for whole-process timing:
// reads an image, detects regions and writes them as a common-format region file.
//   detect_main --detector NAME [--threads N] [--threshold T] [--max N] [--k K]
//               [--full] [--upsample | --no-upsample] IMAGE OUT
// Prints the region count and the time of the detection alone on standard error.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <regdesc/detectors/detect_regions.h>
#include <regdesc/detectors/region_file.h>
#include <regdesc/image/image_content.h>

int main(int argc, char** argv) {
  regdesc::DetectorOptions options;
  std::string image, out;
  int format = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--detector" && hasValue)
      options.name = argv[++i];
    else if (a == "--threads" && hasValue)
      options.threads = std::atoi(argv[++i]);
    else if (a == "--threshold" && hasValue)
      options.threshold = std::strtof(argv[++i], nullptr);
    else if (a == "--max" && hasValue)
      options.maxRegions = std::atoi(argv[++i]);
    else if (a == "--k" && hasValue)
      options.radius = std::strtof(argv[++i], nullptr);
    else if (a == "--full")
      format = 0;
    else if (a == "--upsample" || a == "--no-upsample")
      options.upsample = a == "--upsample";
    else if (image.empty())
      image = a;
    else if (out.empty())
      out = a;
    else {
      std::cerr << "unexpected argument " << a << "\n";
      return 1;
    }
  }
  if (image.empty() || out.empty()) {
    std::cerr << "usage: detect_main --detector NAME [--threads N] [--threshold T] [--max N] "
                 "[--k K] [--full] [--upsample | --no-upsample] IMAGE OUT\n";
    return 1;
  }
  regdesc::ImageContent picture(image.c_str());
  if (picture.bufferType == regdesc::BUF_NONE) {
    std::cerr << "cannot read image: " << image << "\n";
    return 1;
  }
  regdesc::FeatureList regions;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  if (!regdesc::detectRegions(picture, options, regions, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const bool written = regdesc::writeRegionFile(regions, out, format, error);
  std::cerr << regions.size() << " regions (" << options.name << ") in " << seconds << " s\n";
  regdesc::deleteDescriptors(regions);
  if (!written) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}
