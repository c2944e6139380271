// A match as the geometry solvers see it: the two region centres and, when the regions
// carry a shape and an orientation, the local affine map that takes the neighbourhood of
// the first centre onto that of the second (an affine correspondence). Positions are
// (x, y) = (column, row) in pixels.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/matching/descriptor_set.h>

namespace regdesc {

struct Correspondence {
  double x1 = 0, y1 = 0;  // centre in image 1
  double x2 = 0, y2 = 0;  // centre in image 2
  // Local affine map image 1 -> image 2 at the centres, row-major:
  //   (x2 + dx2, y2 + dy2) ~ (x2, y2) + [a11 a12; a21 a22] (dx1, dy1).
  double a11 = 1, a12 = 0, a21 = 0, a22 = 1;
  bool hasAffine = false;  // false: only the centres are known
  // Sort key of the sampler, lower first (the distance ratio of the match; ties keep the
  // input order).
  double order = 0;
};

// The local affine map between two oriented elliptical regions. Each region is its
// ellipse E = [a b; b c] (the points u with u^T E u = 1 around the centre) and the angle
// (radians) of its dominant orientation measured in the region's normalised disc, as the
// affine region pipeline measures it on its normalised patch. The region's frame maps the
// unit disc onto the ellipse, F = E^(-1/2) R(angle), so A = F2 F1^-1 =
// E2^(-1/2) R(angle2 - angle1) E1^(1/2). A constant offset added to both angles cancels.
// (Angles measured in the image around a circle, as the classic road measures them, are
// the same for circular regions.) False when an ellipse is not positive definite or a
// value is not finite.
bool localAffineMap(const DescriptorRegion& region1, double angle1, const DescriptorRegion& region2,
                    double angle2, double map[4]);

// The correspondences of matches between set1 and set2. angles1 / angles2 hold one
// direction angle per record (the angle files) or are empty; with both given, every
// match whose ellipses are proper gets its affine map. order = distance / second
// distance (the distance alone when there is no second one; 0 / 0 counts as 0). False,
// with a one-line message, when an index is out of range or an angle list's length
// differs from its set's count.
bool makeCorrespondences(const DescriptorSet& set1, const std::vector<float>& angles1, const DescriptorSet& set2,
                         const std::vector<float>& angles2, const std::vector<DescriptorMatch>& matches,
                         std::vector<Correspondence>& correspondences, std::string& message);

}  // namespace regdesc
