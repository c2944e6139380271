// Two-dimensional smoothing and derivative filters made of two fixed-kernel line passes
// (fixed_kernel_passes.h): the first pass runs from in into a temporary float image, the
// second from the temporary into out. They need no scale and cost a few
// multiplications per pixel. The graph-based segmentation smooths its planes with
// smooth5.
//
// in and out are float images of one size; they may be the same image. Anything else
// prints a message and leaves out unchanged. Borders and short lines follow the passes.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

void smooth3(ImageContent* in, ImageContent* out);     // HorConv3, then VerConv3
void smooth5(ImageContent* in, ImageContent* out);     // HorConv5, then VerConv5
void smooth9(ImageContent* in, ImageContent* out);     // smoothXXH9, then smoothYYV9
void smoothSqrt(ImageContent* in, ImageContent* out);  // HorConvSqrt2, then VerConvSqrt2

void dX4(ImageContent* in, ImageContent* out);   // DerHConv4, then VerConv3
void dY4(ImageContent* in, ImageContent* out);   // DerVConv4, then HorConv3
void dX6(ImageContent* in, ImageContent* out);   // DerHConv6, then VerConv5
void dY6(ImageContent* in, ImageContent* out);   // DerVConv6, then HorConv5
void dXX7(ImageContent* in, ImageContent* out);  // DerXXH7, then VerConv5
void dYY7(ImageContent* in, ImageContent* out);  // DerYYV7, then HorConv5
void dXX9(ImageContent* in, ImageContent* out);  // DerXXH9, then smoothYYV9
void dYY9(ImageContent* in, ImageContent* out);  // DerYYV9, then smoothXXH9
// DerVConv8, then DerHConv8: a two-pixel zero frame. dXY9 is the same filter.
void dXY7(ImageContent* in, ImageContent* out);
void dXY9(ImageContent* in, ImageContent* out);

}  // namespace regdesc
