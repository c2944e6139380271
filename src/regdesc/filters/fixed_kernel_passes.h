// One-dimensional smoothing and derivative passes with fixed, hand-tuned kernels of 3 to
// 11 taps. A pass treats every row (names with Hor, H, XXH: along x) or every column
// (Ver, V, YYV: along y) as an independent line in[0 .. N-1] and writes out[0 .. N-1]:
// out[i] = sum of w * in[i + offset], products summed in double and stored as float.
// The two-dimensional filters (fixed_kernel_filters.h) are built from these passes.
//
// Border: a tap outside the line takes the nearest end sample (its weight is added to
// that of in[0] or in[N-1]), except where noted. Lines shorter than a kernel's span
// (the number of taps; 11 for DerXXH9 and DerYYV9) are outside its reach: a smoothing
// pass copies them and a derivative pass writes zeros.
//
// in and out are float images of one size; they may be the same image. Anything else
// prints a message naming the pass and leaves out unchanged.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// Smoothing, offsets -1 .. 1: 0.1664, 0.6672, 0.1664.
void HorConv3(ImageContent* in, ImageContent* out);
void VerConv3(ImageContent* in, ImageContent* out);
// Smoothing, offsets -2 .. 2: 0.0545, 0.2442, 0.4026, 0.2442, 0.0545.
void HorConv5(ImageContent* in, ImageContent* out);
void VerConv5(ImageContent* in, ImageContent* out);
// Smoothing, offsets -3 .. 3: 0.03, 0.105, 0.222, 0.286, 0.222, 0.105, 0.03.
void HorConvSqrt2(ImageContent* in, ImageContent* out);
void VerConvSqrt2(ImageContent* in, ImageContent* out);
// Smoothing, offsets -4 .. 4: 0.0276, 0.0663, 0.1238, 0.1802, 0.2042, 0.1802, 0.1238,
// 0.0663, 0.0276.
void smoothXXH9(ImageContent* in, ImageContent* out);
void smoothYYV9(ImageContent* in, ImageContent* out);

// First derivative, offsets -1 .. 2 (not centred): -0.1013, -0.262, 0.262, 0.1013.
void DerHConv4(ImageContent* in, ImageContent* out);
void DerVConv4(ImageContent* in, ImageContent* out);
// First derivative, offsets -3 .. 3: -0.0133, -0.108, -0.242, 0, 0.242, 0.108, 0.0133.
void DerHConv6(ImageContent* in, ImageContent* out);
void DerVConv6(ImageContent* in, ImageContent* out);
// First derivative, offsets -4 .. 4. The first two and the last two samples of every
// line are 0. Along x: -0.027, -0.0486, -0.0605, -0.0486, 0, 0.0486, 0.0605, 0.0486,
// 0.027; along y the taps at offsets -1 and 1 are -0.044 and 0.044 instead.
void DerHConv8(ImageContent* in, ImageContent* out);
void DerVConv8(ImageContent* in, ImageContent* out);

// Second derivative, offsets -3 .. 3: 0.056, 0.1051, -0.0471, -0.2281, -0.0471, 0.1051,
// 0.056.
void DerXXH7(ImageContent* in, ImageContent* out);
void DerYYV7(ImageContent* in, ImageContent* out);
// Second derivative, offsets -5 .. 5: 0.128, 0.216, 0.216, 0, -0.317, -0.485, -0.317, 0,
// 0.216, 0.216, 0.128. At out[0] and out[N-1] the end sample weighs -0.243 (instead of
// the -0.242 of replication), so that a constant line gives 0 there and 0.001 times the
// constant everywhere else.
void DerXXH9(ImageContent* in, ImageContent* out);
void DerYYV9(ImageContent* in, ImageContent* out);

}  // namespace regdesc
