// Grey test photographs of any size for the MSER benchmarks: a mosaic of the example
// photographs, each tile one photograph scaled bilinearly to about 1000 x 1000 pixels
// (at least a 2 x 2 grid), alternate tiles mirrored. Real image content at every size,
// so the region count grows with the area as it does on a large photograph.
#pragma once

#include <regdesc/image/image_content.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mser_bench {

struct GreyPhoto {
  unsigned width = 0, height = 0;
  std::vector<std::uint8_t> levels;  // empty when the examples could not be read
};

inline std::vector<GreyPhoto> examplePhotos() {
  std::vector<GreyPhoto> photos;
  for (const char* name : {"astronaut", "camera", "coffee", "chelsea", "brick", "gravel"}) {
    regdesc::ImageContent image(
        (std::string(REGDESC_SOURCE_DIR) + "/examples/" + name + ".png").c_str());
    image.toGRAY();
    if (image.bufferType != regdesc::BUF_UCHAR) continue;
    GreyPhoto photo;
    photo.width = image.width;
    photo.height = image.height;
    photo.levels.assign(image.ucharGray[0], image.ucharGray[0] + image.size);
    photos.push_back(std::move(photo));
  }
  return photos;
}

inline GreyPhoto photoMosaic(unsigned width, unsigned height) {
  static const std::vector<GreyPhoto> photos = examplePhotos();
  GreyPhoto mosaic;
  if (photos.empty()) return mosaic;
  mosaic.width = width;
  mosaic.height = height;
  mosaic.levels.resize(static_cast<std::size_t>(width) * height);
  constexpr double tile_side = 1000;
  const unsigned columns = std::max(2u, static_cast<unsigned>(std::lround(width / tile_side)));
  const unsigned rows = std::max(2u, static_cast<unsigned>(std::lround(height / tile_side)));
  const unsigned tileWidth = (width + columns - 1) / columns;
  const unsigned tileHeight = (height + rows - 1) / rows;
  for (unsigned r = 0; r < height; ++r) {
    for (unsigned c = 0; c < width; ++c) {
      const unsigned tile = (r / tileHeight) * columns + c / tileWidth;
      const GreyPhoto& p = photos[tile % photos.size()];
      double u = (c % tileWidth + 0.5) * p.width / tileWidth - 0.5;
      const double v = (r % tileHeight + 0.5) * p.height / tileHeight - 0.5;
      if (tile % 2 == 1) u = p.width - 1 - u;
      const double cu = std::clamp(u, 0.0, p.width - 1.0), cv = std::clamp(v, 0.0, p.height - 1.0);
      const unsigned u0 = static_cast<unsigned>(cu), v0 = static_cast<unsigned>(cv);
      const unsigned u1 = std::min(u0 + 1, p.width - 1), v1 = std::min(v0 + 1, p.height - 1);
      const double fu = cu - u0, fv = cv - v0;
      auto at = [&](unsigned x, unsigned y) {
        return p.levels[static_cast<std::size_t>(y) * p.width + x];
      };
      const double value = (1 - fv) * ((1 - fu) * at(u0, v0) + fu * at(u1, v0)) +
                           fv * ((1 - fu) * at(u0, v1) + fu * at(u1, v1));
      mosaic.levels[static_cast<std::size_t>(r) * width + c] =
          static_cast<std::uint8_t>(std::lround(value));
    }
  }
  return mosaic;
}

}  // namespace mser_bench
