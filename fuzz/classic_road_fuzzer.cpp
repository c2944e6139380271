// The whole classic road in one process: fuzzed region-file bytes against a small
// fixed image, in the angle mode picked by the first input byte. Whatever the regions
// say, the run ends with status 0 or 1 (1 only for bytes that are not a region file, and
// then nothing is written), and every number it writes is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include <regdesc/tool/compute_desc.h>

namespace {

std::string image_path;

// A 37 x 29 grey PGM with a bright disc on a ramp: regions find real orientations.
void writeFixedImage() {
  const int width = 37, height = 29;
  std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      const double d = std::hypot(c - 15.0, r - 12.0);
      const int v = 4 * c + 2 * r + (d < 7 ? 90 : 0);
      bytes += static_cast<char>(v > 255 ? 255 : v);
    }
  image_path = regdesc::fuzz::writeScratchFile(
      "image.pgm", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// No "nan" or "inf" in a written file (the general format writes them so).
bool allFinite(const std::string& text) {
  return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  writeFixedImage();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int angleModes[] = {0, 1, 2, -1};
  const int angleMode = angleModes[data[0] & 3];
  const std::string regions = regdesc::fuzz::writeScratchFile("regions.txt", data + 1, size - 1);
  const std::string output = regdesc::fuzz::scratchFolder() + "/out.txt";
  std::remove(output.c_str());
  std::remove((output + ".angle").c_str());
  const int status =
      regdesc::runDescriptorTool(regions.c_str(), image_path.c_str(), output.c_str(), angleMode);
  // Bytes that are plainly not a region file are refused (status 1, nothing written);
  // anything else is described.
  regdesc::fuzz::require(status == 0 || status == 1, "the classic road ended with another status");
  if (status == 1) {
    regdesc::fuzz::require(!std::ifstream(output) && !std::ifstream(output + ".angle"),
                           "a refused region file left output behind");
    return 0;
  }
  regdesc::fuzz::require(allFinite(readAll(output)), "non-finite number in the output file");
  regdesc::fuzz::require(allFinite(readAll(output + ".angle")), "non-finite number in the angle file");
  return 0;
}
