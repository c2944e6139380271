// The affine region of a segmented region: centre, scale and a determinant-1 shape
// matrix from the covariance of its points. The segment region descriptors start from
// it.
#pragma once

#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/segments/segment_image.h>

namespace regdesc {

// Appends one new record per region to out, in region order; the caller owns them.
// With n points (boundary points counted as often as they occur), mean (mx, my) and
// offsets (dx, dy) from it: x, y = the mean truncated toward zero; s = 1.5 * the
// largest |dx| or |dy|; shape = the covariance [a b; b d] (float sums / n) divided by
// the square root of its determinant, taken through its singular value decomposition;
// slot 24 = the larger singular value over that root; slots 25 and 29 = 1.
// A covariance of rank below 2 (one point, or points on one line) keeps the identity
// shape and slot 24 = 1. A region without points keeps the defaults but those slots.
void initSegmenSift(const std::vector<segment*>& regions, std::vector<FeatureDescriptor*>& out);

// Slots of the affine region record beyond the named ones.
constexpr int segment_slot_elongation = 24;  // larger singular value / sqrt(determinant)
constexpr int segment_slot_flag_a = 25;      // 1 for records made from regions
constexpr int segment_slot_flag_b = 29;      // 1 for records made from regions

}  // namespace regdesc
