// Graph-based segmentation of a colour image: pixels are the vertices of an 8-connected
// grid graph weighted by colour distance (segment_graph), small regions are then joined
// to a neighbour, and every region receives a list of points: its interior pixels,
// then points near its boundary. The segment region descriptors are built on it.
#pragma once

#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/segments/graph_edge.h>

namespace regdesc {

// A segmented region: its points (u = column, v = row, weight = region number).
struct segment {
  std::vector<edge> edges;
};

// Interior pixels, the only ones labelled and listed, lie this far from every border.
constexpr int segment_interior_margin = 2;
// Boundary points are read this far from a centre pixel...
constexpr int segment_boundary_step = 5;
// ...whose distance from every border is at least this.
constexpr int segment_boundary_margin = segment_interior_margin + segment_boundary_step;

// r, g, b: the colour planes, float images of one size. c: the threshold constant;
// minSize: regions smaller than this many pixels are joined to a neighbour.
// numSets receives the number of sets of the whole grid (border pixels included).
// grad, ori, labels: float images of the planes' size, cleared to 0 by the caller;
// they receive per pixel the sum of the colour distances to the right, lower,
// lower-right and upper-right neighbours, the orientation atan2(lower, right) in
// [-pi/2, pi/2] (negated when the upper-right distance exceeds the lower-right one),
// and the region number of every interior pixel.
// segs receives one new region per region number, in order (entry 0 is region 1); the
// caller owns them. Points of one region come in row-major order, interior pixels
// first, then the boundary points (which may repeat).
// Images of other kinds or sizes print one line and change nothing. An image with no
// interior pixel (at most 4 pixels across) gives no region.
void segment_image(ImageContent* r, ImageContent* g, ImageContent* b, float c, int minSize,
                   int& numSets, ImageContent* grad, ImageContent* ori, ImageContent* labels,
                   std::vector<segment*>& segs);

}  // namespace regdesc
