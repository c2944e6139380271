// Test helpers of the MSER detector: small grey images drawn from shapes.
#pragma once

#include <regdesc/image/image_content.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace regdesc {

// Grey levels of a width x height image, row-major, all `background`.
struct GreyPicture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> levels;

  GreyPicture(unsigned w, unsigned h, std::uint8_t background)
      : width(w), height(h), levels(static_cast<std::size_t>(w) * h, background) {}

  std::uint8_t& at(unsigned column, unsigned row) {
    return levels[static_cast<std::size_t>(row) * width + column];
  }
  // Columns [x0, x1) and rows [y0, y1) become level.
  void fillRectangle(unsigned x0, unsigned y0, unsigned x1, unsigned y1, std::uint8_t level) {
    for (unsigned r = y0; r < y1; ++r)
      for (unsigned c = x0; c < x1; ++c) at(c, r) = level;
  }
  // Pixel centres within radius of (cx, cy) become level.
  void fillDisc(double cx, double cy, double radius, std::uint8_t level) {
    for (unsigned r = 0; r < height; ++r)
      for (unsigned c = 0; c < width; ++c)
        if ((c - cx) * (c - cx) + (r - cy) * (r - cy) <= radius * radius) at(c, r) = level;
  }
  // A BUF_UCHAR image of these levels.
  std::unique_ptr<ImageContent> image() const {
    auto result = std::make_unique<ImageContent>(height, width, "uchar");
    std::copy(levels.begin(), levels.end(), result->ucharGray[0]);
    return result;
  }
};

}  // namespace regdesc
