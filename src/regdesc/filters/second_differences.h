// Plain second differences of a float image, without smoothing. Outside the region they
// cover (a one-pixel frame for the 3-sample differences, two pixels for the 5-sample
// ones) the output is 0; an image too small for any interior is all 0.
//
// in and out are float images of one size; they may be the same image. Anything else
// prints a message and leaves out unchanged.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// out[y][x] = in[y][x-1] - 2 in[y][x] + in[y][x+1], rows 1 .. H-2, columns 1 .. W-2.
void dXX3(ImageContent* in, ImageContent* out);
// out[y][x] = in[y-1][x] - 2 in[y][x] + in[y+1][x], same region.
void dYY3(ImageContent* in, ImageContent* out);
// out[y][x] = in[y][x-2] - 2 in[y][x] + in[y][x+2], rows 2 .. H-3, columns 2 .. W-3.
void dXX5(ImageContent* in, ImageContent* out);
// out[y][x] = in[y-2][x] - 2 in[y][x] + in[y+2][x], same region.
void dYY5(ImageContent* in, ImageContent* out);
// dXX3 + dYY3, added pixel by pixel.
void dXX_YY3(ImageContent* in, ImageContent* out);

}  // namespace regdesc
