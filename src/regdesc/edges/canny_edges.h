// Canny edge detector with hysteresis by connected-component labelling: every pixel that
// survives non-maximum suppression above the low threshold gets a label, 8-connected
// labels are joined into classes, and a class is strong when one of its pixels lies
// above the high threshold. Used by the shape-context descriptor and the contour-segment
// descriptors.
//
// Images are BUF_FLOAT images of one size; thresholds are gradient-magnitude values.
// The edge image `out` receives 255 at pixels of strong classes and 1 at pixels of weak
// classes and is written only at edge pixels, so callers pass it cleared to 0. The first
// row and column and the last two rows and columns are never edges; an image of width or
// height 3 or less has none. Images of different sizes or kinds print one line naming
// cannyEdges and leave every output untouched.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// Pixel values of the edge image.
constexpr float canny_strong_edge = 255.0f;
constexpr float canny_weak_edge = 1.0f;

// The core. dx, dy: horizontal and vertical derivatives; mag: gradient magnitude.
// labels (cleared to 0 by the caller) receives at every edge pixel the representative
// label of its class, the smallest label of the class, as a float. nLabels is in/out
// (callers start it at 0): on return max(its value on entry, largest representative) + 1,
// so 1 when there is no edge.
// A pixel is an edge candidate when mag > low and neither bilinear neighbour of mag one
// unit along (dx, dy) / mag breaks it: the forward one may equal it, the backward one
// must be smaller, so one pixel of an equal-magnitude plateau survives. Strong means
// mag > high.
void cannyEdges(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* out,
                ImageContent* labels, float low, float high, int& nLabels);
// The core with a temporary label image.
void cannyEdges(ImageContent* dx, ImageContent* dy, ImageContent* mag, ImageContent* out,
                float low, float high);
// mag = sqrtf(dx^2 + dy^2).
void cannyEdges(ImageContent* dx, ImageContent* dy, ImageContent* out, float low, float high);
// Derivatives by the two-tap central differences dX2 and dY2.
void cannyEdges(ImageContent* img, ImageContent* out, float low, float high);
// Derivatives by the recursive Gaussian derivative filters at scale (sigma, pixels).
void cannyEdges(ImageContent* img, ImageContent* out, float scale, float low, float high);

}  // namespace regdesc
