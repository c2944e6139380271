// Shared by the image reader harnesses: what every read must leave behind, whether it
// succeeded or not.
#pragma once

#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include <regdesc/image/image_content.h>

namespace regdesc::fuzz {

// The pixel limit of the image harnesses: no input can ask for more than a few
// megabytes of planes.
constexpr std::uint64_t image_max_pixels = 1 << 20;

// A successful read gives a grey or colour image of width x height pixels within the
// limit, every sample of which is read (so that the sanitizers see uninitialised or
// missing planes); a failed one gives a one-line error.
inline void checkReadImage(bool ok, ImageContent& image, const std::string& error) {
  if (!ok) {
    require(!error.empty() && error.find('\n') == std::string::npos, "error is not one line");
    return;
  }
  require(image.bufferType == BUF_UCHAR || image.bufferType == BUF_3UCHAR, "not an 8-bit image");
  require(image.size == image.width * image.height && image.size > 0, "size is not width x height");
  require(image.size <= image_max_pixels, "pixel limit passed");
  image.toGRAY();
  image.char2float();
  require(image.bufferType == BUF_FLOAT, "not a float grey image");
  float sum = 0;
  for (unsigned r = 0; r < image.height; ++r)
    for (unsigned c = 0; c < image.width; ++c) sum += image.floatGray[r][c];
  volatile float keep = sum;
  (void)keep;
}

}  // namespace regdesc::fuzz
