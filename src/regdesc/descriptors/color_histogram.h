// Colour histogram: the pixels of a square window around a region counted in a
// 5 x 5 x 5 grid of red, green and blue levels (64 apart), with trilinear weights,
// normalised like SIFT.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int color_hist_levels = 5;  // bins per channel: sample / 64 lies in 0 .. 3.98
constexpr int color_hist_length = color_hist_levels * color_hist_levels * color_hist_levels;  // 125

// Fills the record's vector: entry iR * 25 + iG * 5 + iB over the columns
// [cx - r, cx + r) and rows [cy - r, cy + r) clipped to the image, where r = s + 0.5,
// cx = x + 0.5 and cy = y + 0.5 (truncated; r = 0 for a scale that is not finite). A
// vector of fewer than 125 values is first enlarged to 125 zeros; a longer one keeps
// its length, all of it zeroed first. The type gets the colour bit (region bits of
// 0xAAAA kept); then normalizeFeature over the whole vector. An empty window, or an
// image that is not BUF_3UCHAR, leaves it 0.
void computeColorDesc(ImageContent* image, FeatureDescriptor* record);

}  // namespace regdesc
