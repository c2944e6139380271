// Summary of a contour piece before it is described: its dominant edge direction from a
// 12-bin orientation histogram, its centre, and its extent from the covariance of its
// points. Used by cannySegments.
#pragma once

#include <regdesc/segments/segment.h>

namespace regdesc {

// Fills angle (in (-pi, pi], up to float rounding: an angle of pi becomes -pi), cx, cy (mean position truncated toward zero) and scale
// (2 sqrt of the larger eigenvalue of the points' covariance) of seg, wraps its angles
// into [0, 2 pi] and rewrites xs, ys relative to (cx, cy). The float argument has no
// effect. Call it once per piece: a second call would subtract the centre again.
// Returns false, leaving seg unchanged, when the histogram has no positive bin (no
// points, or no positive magnitude): such a piece cannot be described.
bool histAngle(Segment* seg, float);

}  // namespace regdesc
