// Contour-segment features of an image: Canny edges with labels, every strong edge class
// followed into contour pieces, short pieces joined or dropped, and every remaining
// piece (plus, for a class of several pieces, all of them together) described by the
// 96-value contour-segment descriptor.
#pragma once

#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr unsigned segment_min_points = 20;  // shorter pieces are joined or dropped

// dx, dy: derivative images; mag: gradient magnitude; ori: gradient orientation in
// radians; out (cleared to 0 by the caller) receives the Canny edge image (255 strong,
// 1 weak); low, high: the Canny thresholds. Appends one new record per piece to feats,
// class by class in order of their labels; the caller owns the records. Images of
// different sizes or kinds print one line naming cannySegments and change nothing.
void cannySegments(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* ori,
                   ImageContent* out, std::vector<FeatureDescriptor*>& feats, float low,
                   float high);

}  // namespace regdesc
