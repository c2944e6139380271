// Image files by content: PNG, PGM ("P5", "Pg") and PPM ("P6"), told apart by their
// first bytes. A decoded image is taken through the tool's conversions and every sample
// is read. The pixel limit is lowered so that no input can ask for more than a few
// megabytes.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include <regdesc/image/image_content.h>

namespace {
constexpr std::uint64_t fuzz_max_pixels = 1 << 20;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  regdesc::fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = regdesc::fuzz::writeScratchFile("image", data, size);
  regdesc::ImageContent image(path.c_str(), fuzz_max_pixels);
  if (image.bufferType == regdesc::BUF_NONE) {
    regdesc::fuzz::require(image.size == 0 || image.ucharGray == nullptr, "empty image with planes");
    return 0;
  }
  regdesc::fuzz::require(image.size == image.width * image.height, "size is not width x height");
  regdesc::fuzz::require(image.size <= fuzz_max_pixels, "pixel limit passed");
  image.toGRAY();
  image.char2float();
  regdesc::fuzz::require(image.bufferType == regdesc::BUF_FLOAT, "not a float grey image");
  float sum = 0;
  for (unsigned r = 0; r < image.height; ++r)
    for (unsigned c = 0; c < image.width; ++c) sum += image.floatGray[r][c];
  (void)sum;
  return 0;
}
