// The whole MSER process as a command, for timing against other detectors: read an
// image, detect both polarities, write the regions in the common region format.
//   mser_main [--delta D] [--min-area A] [--max-area A] [--max-variation V]
//             [--min-diversity M] [--mser-file FILE] IMAGE OUT
#include <regdesc/detectors/mser.h>
#include <regdesc/detectors/mser_features.h>
#include <regdesc/features/feature_text_file.h>
#include <regdesc/image/image_content.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  regdesc::MserOptions options;
  std::string mserFile;
  std::vector<std::string> positional;
  std::string error;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--", 0) == 0 && i + 1 < argc) {
      if (word == "--mser-file")
        mserFile = argv[++i];
      else if (!regdesc::parseMserOption(word, argv[++i], options, error)) {
        std::fprintf(stderr, "mser_main: %s\n", error.c_str());
        return 1;
      }
    } else {
      positional.push_back(word);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr, "usage: mser_main [options] IMAGE OUT\n");
    return 1;
  }
  regdesc::ImageContent image(positional[0].c_str());
  std::vector<regdesc::MserRegion> regions;
  if (!regdesc::detectMserRegions(image, options, regions, error)) {
    std::fprintf(stderr, "mser_main: %s\n", error.c_str());
    return 1;
  }
  regdesc::FeatureList records;
  regdesc::appendMserFeatures(regions, options.radius, records);
  regdesc::writeFeatures(records, positional[1].c_str(), 1);
  regdesc::deleteDescriptors(records);
  if (!mserFile.empty() &&
      !regdesc::writeMserFile(mserFile.c_str(), regions, options.radius, error)) {
    std::fprintf(stderr, "mser_main: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "%s: %zu regions\n", positional[0].c_str(), regions.size());
  return 0;
}
