// Small utilities beside the edge detector: a junction test on an edge image, a gamma
// filter, and drawing a Segment into an image.
#pragma once

#include <regdesc/image/image_content.h>
#include <regdesc/segments/segment.h>

namespace regdesc {

// Junction test at (x, y): true when the pixel is in `edges` (non-zero) with a value
// above 100 in `values`, more than two of its eight neighbours are in `edges`, and its
// value is strictly greater than that of every neighbour (a neighbour not in `edges`,
// or outside the image, counts as 0). Images of different sizes or kinds print one line
// naming breakPoint and give false.
bool breakPoint(ImageContent* edges, ImageContent* values, int x, int y);

// In place: every sample v becomes sqrt(v) * 16 (in double, stored as float); negative
// samples become 0.
void gammaFilter(ImageContent* img);

// Writes value at (cx + xs[i], cy + ys[i]) for every point of seg: relative positions
// of a summarised Segment, or absolute ones before histAngle (cx = cy = 0). Points
// outside the image are skipped.
void drawEdge(ImageContent* img, Segment* seg, int value);

}  // namespace regdesc
