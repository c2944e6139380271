// Checks shared by the whole-image filters: both images are float grey images of one
// size. A filter that meets anything else prints one line naming itself and returns
// without touching its output.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// True when img is a BUF_FLOAT image (its floatGray plane exists).
bool isFloatImage(const ImageContent* img);

// True when in and out are BUF_FLOAT images of the same width and height. Otherwise
// prints "<filter>: needs two float images of the same size" on standard output.
bool checkFilterImages(const ImageContent* in, const ImageContent* out, const char* filter);

// The image a filter reads from: in itself, or, when in and out are one image
// (filtering in place, where samples are overwritten while still needed), a copy of in
// made in copy, which must be empty.
const ImageContent* filterSource(const ImageContent* in, const ImageContent* out, ImageContent& copy);

}  // namespace regdesc
