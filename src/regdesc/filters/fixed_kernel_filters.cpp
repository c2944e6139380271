// Separable fixed-kernel filters: two line passes through one temporary image.
#include <regdesc/filters/fixed_kernel_filters.h>

#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/fixed_kernel_passes.h>

namespace regdesc {

namespace {

using Pass = void (*)(ImageContent*, ImageContent*);

// Runs first from in to a temporary image, then second from there to out. Since out is written
// only by the second pass, which no longer reads in, both may be the same image.
void twoPasses(Pass first, Pass second, const char* name, ImageContent* in, ImageContent* out) {
  // Must precede the temporary, whose size is read through in.
  if (!checkFilterImages(in, out, name)) return;
  ImageContent temporary(in->height, in->width, "float");
  first(in, &temporary);
  second(&temporary, out);
}

}  // namespace

void smooth3(ImageContent* in, ImageContent* out) {
  twoPasses(HorConv3, VerConv3, "smooth3", in, out);
}
void smooth5(ImageContent* in, ImageContent* out) {
  twoPasses(HorConv5, VerConv5, "smooth5", in, out);
}
// These two passes also serve dXX9 and dYY9 as their second pass, so changing either one alters a
// derivative filter too.
void smooth9(ImageContent* in, ImageContent* out) {
  twoPasses(smoothXXH9, smoothYYV9, "smooth9", in, out);
}
void smoothSqrt(ImageContent* in, ImageContent* out) {
  twoPasses(HorConvSqrt2, VerConvSqrt2, "smoothSqrt", in, out);
}
// In the dX and dXX filters the H derivative pass runs first and a V pass follows; the dY and dYY
// filters swap the directions. The second pass is one of those used by the smoothing filters: dX4
// shares VerConv3 with smooth3, and dX6 shares VerConv5 with smooth5.
void dX4(ImageContent* in, ImageContent* out) { twoPasses(DerHConv4, VerConv3, "dX4", in, out); }
void dY4(ImageContent* in, ImageContent* out) { twoPasses(DerVConv4, HorConv3, "dY4", in, out); }
void dX6(ImageContent* in, ImageContent* out) { twoPasses(DerHConv6, VerConv5, "dX6", in, out); }
void dY6(ImageContent* in, ImageContent* out) { twoPasses(DerVConv6, HorConv5, "dY6", in, out); }
void dXX7(ImageContent* in, ImageContent* out) { twoPasses(DerXXH7, VerConv5, "dXX7", in, out); }
void dYY7(ImageContent* in, ImageContent* out) { twoPasses(DerYYV7, HorConv5, "dYY7", in, out); }
void dXX9(ImageContent* in, ImageContent* out) { twoPasses(DerXXH9, smoothYYV9, "dXX9", in, out); }
void dYY9(ImageContent* in, ImageContent* out) { twoPasses(DerYYV9, smoothXXH9, "dYY9", in, out); }
// Derivative passes in both directions, with no smoothing pass from the filters above.
void dXY7(ImageContent* in, ImageContent* out) { twoPasses(DerVConv8, DerHConv8, "dXY7", in, out); }
void dXY9(ImageContent* in, ImageContent* out) { twoPasses(DerVConv8, DerHConv8, "dXY9", in, out); }

}  // namespace regdesc
