// Overlap of two elliptical regions, computed exactly: the intersection's boundary is
// made of arcs of the two ellipses, found as the roots of a trigonometric polynomial,
// and its area follows from Green's theorem in closed form on each arc.
#pragma once

#include <regdesc/evaluation/region_set.h>

namespace regdesc {

struct EllipseOverlap {
  double intersection = 0;  // area of the intersection, in square pixels
  double unionArea = 0;     // area of the union
  double error = 1;         // 1 - intersection / union, in [0, 1]
};

// Areas of the intersection and the union of two proper ellipses (isProperEllipse)
// and their overlap error. Exact up to rounding (relative error about 1e-12): roots
// are isolated with a bound on the second derivative, so no crossing is missed.
// Ellipses that are not proper give intersection 0 and error 1.
EllipseOverlap ellipseOverlap(const EllipseRegion& first, const EllipseRegion& second);

// The overlap error after both shapes are scaled about their own centres by the same
// factor, chosen so that the first region's radius (ellipseRadius) becomes
// normalisedRadius; the centres stay. A large region thus gains no tolerance to a
// shift of its centre. normalisedRadius <= 0 compares the regions as they are.
double normalisedOverlapError(const EllipseRegion& first, const EllipseRegion& second,
                              double normalisedRadius);

// The shapes of both regions scaled by factor about their centres (matrices / factor^2).
EllipseRegion scaledEllipse(const EllipseRegion& region, double factor);

}  // namespace regdesc
