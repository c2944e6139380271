// Whole-image gradients, computed once per image by the descriptor tool and read by
// orientation assignment and the SIFT sampler.
#include <regdesc/filters/gradient.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <regdesc/filters/gradient_angles.h>

namespace regdesc {

namespace {

// Gate for each entry point below: a null, non-float or differently sized image makes the caller
// return silently with its outputs untouched. The null tests come first because the rest
// dereferences both pointers.
bool sameFloatImages(const ImageContent* a, const ImageContent* b) {
  return a != nullptr && b != nullptr && a->bufferType == BUF_FLOAT &&
         b->bufferType == BUF_FLOAT && a->width == b->width && a->height == b->height;
}

// Central difference along rows (step 1) or columns (step width), zero border.
void centralDifference(const ImageContent* in, ImageContent* out, bool alongRows) {
  // The size test comes before any row access, since o[0] and o[height - 1] need at least one row.
  // in and out must be different images: by the time column c reads p[r][c - 1], that column of
  // out is already written.
  if (!sameFloatImages(in, out) || out->size == 0) return;
  const unsigned width = in->width, height = in->height;
  float* const* o = out->floatGray;
  // Under three rows or columns no sample has both neighbours, so a 2x9 image becomes all zeros.
  // The single fill relies on the rows lying one after another from o[0].
  if (width < 3 || height < 3) {
    std::fill_n(o[0], out->size, 0.0f);
    return;
  }
  const float* const* p = in->floatGray;
  std::fill_n(o[0], width, 0.0f);
  std::fill_n(o[height - 1], width, 0.0f);
  for (unsigned r = 1; r + 1 < height; ++r) {
    o[r][0] = 0;
    o[r][width - 1] = 0;
    if (alongRows) {
      for (unsigned c = 1; c + 1 < width; ++c) o[r][c] = p[r][c + 1] - p[r][c - 1];
    } else {
      for (unsigned c = 1; c + 1 < width; ++c) o[r][c] = p[r + 1][c] - p[r - 1][c];
    }
  }
}

// Converts (gx, gy) into (magnitude, orientation); the outputs may alias the inputs.
void toMagnitudeOrientation(const float* gx, const float* gy, float* magnitude,
                            float* orientation, unsigned size) {
  // Direction kept in double: atan2 of the float pair, rounded once.
  gradientMagnitudeAndAngle(gx, gy, magnitude, orientation, size);
}

}  // namespace

void gradAngleRows(const ImageContent* in, ImageContent* magnitude, ImageContent* orientation,
                   unsigned firstRow, unsigned lastRow) {
  if (!sameFloatImages(in, magnitude) || !sameFloatImages(in, orientation)) return;
  const unsigned width = in->width, height = in->height;
  // A last band may overshoot the image: rows 35 to 42 of a 40-row image become 35 to 40.
  lastRow = std::min(lastRow, height);
  if (width == 0 || firstRow >= lastRow) return;
  // The differences of a row, as dX2 and dY2 compute them, then the conversion.
  std::vector<float> gx(width, 0.0f), gy(width, 0.0f);
  const float* const* p = in->floatGray;
  const bool interior = width >= 3 && height >= 3;
  for (unsigned r = firstRow; r < lastRow; ++r) {
    // Columns 0 and width - 1 are never assigned, so they keep the zeros the vectors were built
    // with.
    if (interior && r >= 1 && r + 1 < height) {
      for (unsigned c = 1; c + 1 < width; ++c) {
        gx[c] = p[r][c + 1] - p[r][c - 1];
        gy[c] = p[r + 1][c] - p[r - 1][c];
      }
    } else {
      // The buffers still hold the previous row's differences, so a border row has to clear them;
      // (0, 0) then converts to magnitude 0 and orientation 0.
      std::fill(gx.begin(), gx.end(), 0.0f);
      std::fill(gy.begin(), gy.end(), 0.0f);
    }
    toMagnitudeOrientation(gx.data(), gy.data(), magnitude->floatGray[r], orientation->floatGray[r], width);
  }
}

void dX2(ImageContent* in, ImageContent* out) { centralDifference(in, out, true); }

void dY2(ImageContent* in, ImageContent* out) { centralDifference(in, out, false); }

void gradAngle(ImageContent* in, ImageContent* magnitude, ImageContent* orientation) {
  // Both outputs are checked before either is written; otherwise a bad orientation would leave raw
  // differences in magnitude.
  if (!sameFloatImages(in, magnitude) || !sameFloatImages(in, orientation)) return;
  // The outputs serve as scratch for gx and gy, then are converted in place. Neither may be in
  // itself, because dY2 still reads in after dX2 has filled magnitude.
  dX2(in, magnitude);
  dY2(in, orientation);
  toMagnitudeOrientation(magnitude->floatGray[0], orientation->floatGray[0],
                         magnitude->floatGray[0], orientation->floatGray[0], in->size);
}

void gradAngle(ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
               ImageContent* orientation) {
  if (!sameFloatImages(gx, gy) || !sameFloatImages(gx, magnitude) ||
      !sameFloatImages(gx, orientation)) {
    return;
  }
  toMagnitudeOrientation(gx->floatGray[0], gy->floatGray[0], magnitude->floatGray[0],
                         orientation->floatGray[0], gx->size);
}

void gradAngle(ImageContent* in, ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
               ImageContent* orientation) {
  // Only the derivative images are checked here. The four-argument overload checks magnitude and
  // orientation, so if those do not match, gx and gy are still filled.
  if (!sameFloatImages(in, gx) || !sameFloatImages(in, gy)) return;
  dX2(in, gx);
  dY2(in, gy);
  gradAngle(gx, gy, magnitude, orientation);
}

}  // namespace regdesc
