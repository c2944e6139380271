// LBP and coarse colour codes, and their cache.
#include <regdesc/descriptors/color_lbp_codes.h>

#include <cmath>

namespace regdesc {

namespace {

// Set when v <= neighbour, also when either is not a number.
unsigned bit(float v, float neighbour, unsigned value) { return neighbour < v ? 0u : value; }

constexpr int color_level_shift = 6;  // 256 / 64: four levels per channel

}  // namespace

unsigned char lbpCode(const ImageContent& grey, unsigned row, unsigned column) {
  const float* const* g = grey.floatGray;
  // Truncated toward zero as an integer would be, without converting out-of-range values.
  const float v = std::trunc(g[row][column]);
  return static_cast<unsigned char>(
      bit(v, g[row][column - 2], 32) | bit(v, g[row][column + 2], 16) |
      bit(v, g[row - 2][column - 1], 8) | bit(v, g[row - 2][column + 1], 4) |
      bit(v, g[row + 2][column - 1], 2) | bit(v, g[row + 2][column + 1], 1));
}

unsigned char colorCode(const ImageContent& colour, unsigned row, unsigned column) {
  const unsigned red = colour.ucharRed[row][column] >> color_level_shift;
  const unsigned green = colour.ucharGreen[row][column] >> color_level_shift;
  const unsigned blue = colour.ucharBlue[row][column] >> color_level_shift;
  return static_cast<unsigned char>(clbp_pattern_codes + 16 * red + 4 * green + blue);
}

ColorLbpCodeCache::ColorLbpCodeCache(const ImageContent& colour, const ImageContent& grey)
    : colour_(colour),
      grey_(grey),
      patterns_(colour.height, colour.width, "uchar", clbp_code_unset),
      colors_(colour.height, colour.width, "uchar", 0.0f) {}

}  // namespace regdesc
