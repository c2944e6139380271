// Second differences at distance 1 and 2 along x or y, with a zero frame.
#include <regdesc/filters/second_differences.h>

#include <algorithm>
#include <cstring>

#include <regdesc/filters/filter_images.h>

namespace regdesc {

namespace {

enum class Axis { x, y };

// out = in[p - step] - 2 in[p] + in[p + step] along axis, inside the frame of width
// step; the frame is 0.
void secondDifference(Axis axis, int step, const char* name, ImageContent* in, ImageContent* out) {
  if (!checkFilterImages(in, out, name)) return;
  // Declared at function scope because source may point into it until the loops end. The source
  // has to be settled before out is zeroed: when in and out are the same image, the fill would
  // erase the samples still to be read.
  ImageContent copy;
  const ImageContent* source = filterSource(in, out, copy);
  // Signed, since the image sides are unsigned: height 1 with step 2 gives a bound of -1 and no
  // iterations, where unsigned arithmetic would wrap to a huge bound.
  const long long width = in->width, height = in->height;
  std::fill_n(out->floatGray[0], out->size, 0.0f);
  for (long long r = step; r < height - step; ++r) {
    const float* row = source->floatGray[r];
    const float* above = source->floatGray[r - step];
    const float* below = source->floatGray[r + step];
    float* dst = out->floatGray[r];
    for (long long c = step; c < width - step; ++c) {
      if (axis == Axis::x)
        dst[c] = row[c - step] - 2.0f * row[c] + row[c + step];
      else
        dst[c] = above[c] - 2.0f * row[c] + below[c];
    }
  }
}

}  // namespace

void dXX3(ImageContent* in, ImageContent* out) { secondDifference(Axis::x, 1, "dXX3", in, out); }
void dYY3(ImageContent* in, ImageContent* out) { secondDifference(Axis::y, 1, "dYY3", in, out); }
void dXX5(ImageContent* in, ImageContent* out) { secondDifference(Axis::x, 2, "dXX5", in, out); }
void dYY5(ImageContent* in, ImageContent* out) { secondDifference(Axis::y, 2, "dYY5", in, out); }

void dXX_YY3(ImageContent* in, ImageContent* out) {
  // Checked here as well so that the message carries this function's name.
  if (!checkFilterImages(in, out, "dXX_YY3")) return;
  ImageContent xx(in->height, in->width, "float");
  // The x part goes to a separate image first, so in is still intact when dYY3 writes out, which
  // may be the same image.
  dXX3(in, &xx);
  dYY3(in, out);
  for (unsigned i = 0; i < out->size; ++i) out->floatGray[0][i] += xx.floatGray[0][i];
}

}  // namespace regdesc
