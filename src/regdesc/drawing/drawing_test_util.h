// Test helpers of the drawing module: decoding a picture with the library's own PNG
// reader, and reading its pixels.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <regdesc/image/image_content.h>

namespace regdesc {

// PNG bytes decoded through a temporary file (the reader takes a path).
inline std::unique_ptr<ImageContent> decodePng(const std::string& bytes) {
  std::string pattern = testing::TempDir() + "regdesc_picture_XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  std::ofstream(pattern, std::ios::binary) << bytes;
  auto image = std::make_unique<ImageContent>(pattern.c_str());
  std::remove(pattern.c_str());
  return image;
}

struct Rgb {
  int red, green, blue;
};

// The pixel at column x, row y of a decoded colour picture.
inline Rgb pixel(const ImageContent& image, unsigned x, unsigned y) {
  return {image.ucharRed[y][x], image.ucharGreen[y][x], image.ucharBlue[y][x]};
}

}  // namespace regdesc
