// Segment region descriptors: every region of the graph-based segmentation becomes an
// affine region (initSegmenSift), and every dominant orientation of the colour
// gradients over its points one record with a 128-value SIFT-like descriptor of those
// points only, at full and at half resolution.
#pragma once

#include <iostream>

#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>
#include <regdesc/segments/graph_edge.h>
#include <regdesc/support/params.h>

namespace regdesc {

// Descriptor type code of segment region records.
constexpr unsigned segment_sift_type = 0x100000;

// Appends the dominant orientations of the points (u = column, v = row) to angles: an
// 18-bin histogram of ori + pi/2 over [0, range], each point voting mag at its pixel,
// then findDominantAngles(bins, 18, angles, range, range). mag and ori are row arrays
// of images that contain every point; ori in [-pi/2, pi/2]. Non-finite samples and a
// range that is not positive vote nothing.
void histAngle(const std::vector<edge>& points, float** mag, float** ori, float range,
               std::vector<float>& angles);

// Accumulates the descriptor of fd (which holds `size` values) from the points: a grid
// of indexSize x indexSize cells of oriBins bins over range, centred on fd's (x, y)
// truncated to pixels, rotated by its angle, one cell step 2 s / (indexSize + 1)
// pixels; then normalizeFeature. A record with a scale that is not positive, or an
// angle that is not finite, gets a zero descriptor.
void KeySample(FeatureDescriptor* fd, const std::vector<edge>& points, float** mag, float** ori,
               int oriBins, int indexSize, float range);

// Segments the three float colour planes (threshold constant from
// "segmentation_col_threshold.int", minimum size from "segmentation_min_size.int")
// and inserts one record per region and dominant orientation at the front of feats,
// in creation order. The caller owns the records. labels, when given (a BUF_FLOAT image
// of the planes' size), receives the region label of every pixel (0: no region).
void extractSegmentSift(ImageContent* r, ImageContent* g, ImageContent* b,
                        std::vector<FeatureDescriptor*>& feats, Params* params,
                        ImageContent* labels = nullptr);

// When bit segment_sift_type of "feature_type.int" is set: smooths the planes of the
// 8-bit image img (three planes, or one giving three equal planes) with smooth5, runs
// the three-plane form at full resolution, then on every second sample of every
// second row (smoothed again; x, y and s of those records doubled), and prints
// "segment feats N" per resolution and "segment features N" for the whole list.
// feats ends up as the half-resolution records, the full-resolution ones, then the
// records it held before. fullLabels, when given (a BUF_FLOAT image of img's size),
// receives the full-resolution region labels; messages, the counts (standard output by
// default).
void extractSegmentSift(ImageContent* img, std::vector<FeatureDescriptor*>& feats, Params* params,
                        ImageContent* fullLabels = nullptr, std::ostream& messages = std::cout);

// True when a record of extractSegmentSift can be written to a text file: its ellipse,
// position, angle and values are finite numbers. A region of one point has scale 0 and
// no ellipse: it is not writable.
bool isWritableSegmentRecord(const FeatureDescriptor& record);

}  // namespace regdesc
