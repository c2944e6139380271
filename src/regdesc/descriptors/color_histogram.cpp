// Trilinear RGB histogram of a square window.
#include <regdesc/descriptors/color_histogram.h>

#include <algorithm>
#include <iostream>

#include <regdesc/descriptors/color_window.h>
#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

// A power of two, so the products are exact and a sample that is a multiple of 64 falls wholly on
// one level: 128 gives 2.0 with no share for level 3.
constexpr double color_hist_step = 1.0 / 64;  // 0.015625: one level per 64 sample values

// sample / 64 in double, stored as float.
float level(unsigned char sample) { return static_cast<float>(sample * color_hist_step); }

}  // namespace

void computeColorDesc(ImageContent* image, FeatureDescriptor* record) {
  if (record == nullptr) return;
  if (record->vec == nullptr || record->getSize() < color_hist_length) {
    // Too short to hold the histogram: enlarged rather than written past its end.
    record->allocVec(std::max(record->getSize(), color_hist_length));
  }
  // Read after the possible enlargement, so clearing and normalising cover the length the vector
  // has now.
  const int n = record->getSize();
  std::fill_n(record->vec, n, 0.0f);
  // Clearing and typing come before the image check, so a record for an unusable image is still
  // complete: zeros with the colour type.
  record->setType(mergeType(record->getType(), color_region_kind_mask, DCOLOR));
  if (image == nullptr || image->bufferType != BUF_3UCHAR) {
    std::cout << "computeColorDesc: the image is not an 8-bit colour image" << std::endl;
    return;
  }
  const ColorWindow window = colorWindow(*record);
  // Signed 64-bit copies keep the comparisons with negative window bounds correct.
  const long long width = image->width, height = image->height;
  const long long columnFirst = std::max(window.cx - window.r, 0LL);
  // A window outside the image gives an end below its start, and the loops do not run: cx = -8
  // with r = 4 gives the columns from 0 to -4.
  const long long columnEnd = std::min(window.cx + window.r, width);
  const long long rowFirst = std::max(window.cy - window.r, 0LL);
  const long long rowEnd = std::min(window.cy + window.r, height);
  float* vec = record->vec;
  constexpr int red_stride = color_hist_levels * color_hist_levels;
  constexpr int green_stride = color_hist_levels;
  for (long long column = columnFirst; column < columnEnd; ++column) {
    for (long long row = rowFirst; row < rowEnd; ++row) {
      const float a = level(image->ucharRed[row][column]);
      const float b = level(image->ucharGreen[row][column]);
      const float c = level(image->ucharBlue[row][column]);
      const int ia = static_cast<int>(a), ib = static_cast<int>(b), ic = static_cast<int>(c);
      // The fraction is the share that goes to the next level up. Sample 200 is level 3.125, so
      // 0.875 of its weight goes to level 3 and 0.125 to level 4.
      const float fa = a - static_cast<float>(ia), fb = b - static_cast<float>(ib);
      const float fc = c - static_cast<float>(ic);
      for (int i = 0; i < 2; ++i) {
        const float wa = i == 0 ? 1.0f - fa : fa;
        for (int j = 0; j < 2; ++j) {
          const float w = wa * (j == 0 ? 1.0f - fb : fb);
          // Samples 0..255 give levels 0..3, so every index stays within 0..124.
          const int entry = (ia + i) * red_stride + (ib + j) * green_stride + ic;
          // Blue is the last index, so its two levels are neighbouring entries and need no loop.
          // The eight shares of one pixel add up to 1, apart from rounding.
          vec[entry] += w * (1.0f - fc);
          vec[entry + 1] += w * fc;
        }
      }
    }
  }
  normalizeFeature(vec, n);
}

}  // namespace regdesc
