// Contour follower: chains edge pixels into a Segment by walking, from a start pixel, to
// the neighbour whose gradient orientation is closest to the chain's running mean
// orientation, as long as one lies within 0.5 rad. Used by cannySegments.
//
// Images are float images of one size: `edges` is a working copy of an edge image whose
// non-zero pixels are candidates (visited pixels are set to 0), `ori` the gradient
// orientation in radians, `mag` the gradient magnitude. dx and dy are not read.
#pragma once

#include <regdesc/image/image_content.h>
#include <regdesc/segments/segment.h>

namespace regdesc {

constexpr float contour_max_jump = 0.5f;  // largest orientation step taken, radians

// Follows the chain from (x, y), whose angle is `angle`, appending its points to seg.
// Direct neighbours within 0.5 rad of the running mean are preferred to diagonal ones.
// Angles are unwrapped along the chain so that it may run past +-pi. The walk is a loop,
// so chains of any length are followed. A start outside the images, or images of
// different sizes or kinds (one line naming followContour), leave everything unchanged.
void followContour(ImageContent* dx, ImageContent* dy, ImageContent* edges, ImageContent* mag,
                   ImageContent* ori, int x, int y, float angle, Segment* seg);

// Tests one candidate (x, y) of the walk: when it is still in `edges` and its orientation
// differs from meanAngle by less than bestDiff (circularly), it becomes the best
// candidate: bestDiff, bestAngle (unwrapped next to the mean when the difference is
// below maxJump), bestX, bestY. Positions outside the image are never candidates;
// images of different sizes or kinds print one line naming getAngles.
void getAngles(ImageContent* dx, ImageContent* dy, ImageContent* ori, ImageContent* edges,
               float meanAngle, float& bestAngle, float& bestDiff, int x, int y, int& bestX,
               int& bestY, float maxJump);

}  // namespace regdesc
