// Contour-segment descriptor: a SIFT-like 4 x 4 grid of 6-bin orientation histograms
// over a period of pi (opposite edge directions vote alike), accumulated from the points
// of a summarised contour piece in the grid centred on the piece and turned by its
// dominant direction. 96 values 0..255.
#pragma once

#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/segments/segment.h>
#include <regdesc/support/angles.h>

namespace regdesc {

constexpr int segment_index_size = 4;  // 4 x 4 spatial cells
constexpr int segment_ori_bins = 6;    // 30 degrees each over a period of pi
constexpr int segment_length = segment_index_size * segment_index_size * segment_ori_bins;  // 96
constexpr float segment_ori_range = angle_pi_float;
constexpr unsigned segment_type = 0x80800;       // DSIFT with the segment region kind: 526336

// Accumulates points (xs, ys relative to the centre; angles in radians; mags as weights)
// into vec, laid out as PlaceInIndex writes it. One grid cell is 2 scale / (indexSize + 1)
// pixels; points outside the grid turned by `angle` are skipped, as are points with a
// non-finite magnitude or angle. Returns false, vec untouched, when scale is not a
// positive finite number (the piece cannot be described).
bool KeySample(float* vec, std::vector<int> xs, std::vector<int> ys, std::vector<float> mags,
               std::vector<float> angles, float angle, float scale, int oriBins, int indexSize,
               float range);

// The 96-value descriptor of a piece summarised by histAngle into fd (normalised,
// clipped at 0.2, renormalised, quantised to 0..255), with x = cx, y = cy, s = scale,
// angle and type 526336. Returns false, fd untouched, when the piece cannot be
// described (scale 0).
bool computeSift(Segment* seg, FeatureDescriptor* fd);

}  // namespace regdesc
