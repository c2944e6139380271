// Small 8-bit colour images for the colour descriptor tests, built from a formula.
#pragma once

#include <array>
#include <functional>

#include <regdesc/image/image_content.h>

namespace regdesc::test {

using Rgb = std::array<unsigned char, 3>;

// Fills a BUF_3UCHAR image with pixel (row, column) = colour(row, column).
inline void fillColor(ImageContent& image, const std::function<Rgb(int row, int column)>& colour) {
  for (unsigned r = 0; r < image.height; ++r) {
    for (unsigned c = 0; c < image.width; ++c) {
      const Rgb v = colour(static_cast<int>(r), static_cast<int>(c));
      image.ucharRed[r][c] = v[0];
      image.ucharGreen[r][c] = v[1];
      image.ucharBlue[r][c] = v[2];
    }
  }
}

// A fixed pseudo-random colour, the same on every run.
inline Rgb patternColor(int row, int column) {
  unsigned v = static_cast<unsigned>(row) * 73856093u ^ static_cast<unsigned>(column) * 19349663u;
  v = v * 1103515245u + 12345u;
  return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}

}  // namespace regdesc::test
