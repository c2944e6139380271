// A front end of the graph-based segmentation for looking at its result: the regions of
// an 8-bit image in random colours, with the gradient, orientation and label images
// written as debug pictures.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// Three successive values of the C library's random(): the low byte of the first is
// bits 0-7 (red), of the second bits 8-15 (green), of the third bits 16-23 (blue).
int random_rgb();

// img: a three-plane (or one-plane, giving three equal planes) 8-bit image, smoothed
// with smooth5 and segmented with threshold constant k and minimum size minSize.
// numSets receives the number of sets. out: a three-plane 8-bit image of img's size;
// every pixel but the last row and column gets its region's colour (border pixels,
// which belong to no region, all get the first colour drawn). Writes "igrad.png",
// "iori.png" (orientations mapped from [0, pi/2]) and "labout.png" into the current
// directory. Images of other kinds or sizes print one line and change nothing.
void graph_segmentation(ImageContent* img, int k, int minSize, int& numSets, ImageContent* out);

}  // namespace regdesc
