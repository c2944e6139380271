// Per-pixel codes of the colour LBP features: a 6-bit local binary pattern of the grey
// image and a 6-bit coarse colour (four levels per channel, offset by 64), kept in a
// cache so that each pixel's codes are computed once however many windows cover it.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int clbp_pattern_codes = 64;  // LBP codes 0..63
constexpr int clbp_color_codes = 64;    // colour codes 64..127
constexpr int clbp_length = clbp_pattern_codes + clbp_color_codes;  // 128
constexpr int clbp_margin = 2;  // the pattern compares with pixels two rows or columns away
constexpr unsigned char clbp_code_unset = 255;  // cache entry not yet computed

// The LBP code of (row, column) of a float grey image, at least clbp_margin from every
// border. With v the sample truncated toward zero, a bit is set when v <= the neighbour
// (or the comparison is unordered): 32 (y, x-2), 16 (y, x+2), 8 (y-2, x-1), 4 (y-2, x+1),
// 2 (y+2, x-1), 1 (y+2, x+1).
unsigned char lbpCode(const ImageContent& grey, unsigned row, unsigned column);

// 64 + 16 (R >> 6) + 4 (G >> 6) + (B >> 6) of a BUF_3UCHAR pixel.
unsigned char colorCode(const ImageContent& colour, unsigned row, unsigned column);

// Both codes of every pixel, computed on first use. colour (BUF_3UCHAR) and grey
// (BUF_FLOAT) must have the same size and outlive the cache.
class ColorLbpCodeCache {
 public:
  ColorLbpCodeCache(const ImageContent& colour, const ImageContent& grey);
  ColorLbpCodeCache(const ColorLbpCodeCache&) = delete;
  ColorLbpCodeCache& operator=(const ColorLbpCodeCache&) = delete;

  // The codes of (row, column), at least clbp_margin from every border.
  void codes(unsigned row, unsigned column, unsigned char& pattern, unsigned char& colour) {
    unsigned char& cached = patterns_.ucharGray[row][column];
    if (cached == clbp_code_unset) {
      cached = lbpCode(grey_, row, column);
      colors_.ucharGray[row][column] = colorCode(colour_, row, column);
    }
    pattern = cached;
    colour = colors_.ucharGray[row][column];
  }

  unsigned width() const { return patterns_.width; }
  unsigned height() const { return patterns_.height; }

 private:
  const ImageContent& colour_;
  const ImageContent& grey_;
  ImageContent patterns_;  // LBP codes; clbp_code_unset where not computed yet
  ImageContent colors_;    // colour codes, valid where the LBP code is
};

}  // namespace regdesc
