// Patch extraction and resampling: crop cuts an axis-aligned patch around an integer
// centre and fills what lies past the source's border (edge replication, mirroring or
// the border's most frequent value); interpolate samples the source along an affine
// grid; scale resamples it by two step factors; getValue reads one bilinear value.
// The receiving image's sizes and kind define the patch. Used by the descriptor tool
// (two float crops per region), the affine region pipeline, Canny and segments.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include <regdesc/image/affine_resampling.h>
#include <regdesc/image/image_content.h>
#include <regdesc/image/sample_arithmetic.h>

namespace regdesc {

namespace {

constexpr int aver_bins = 256;  // histogram of integer sample values 0..255

// Where a crop window lies over its source. Patch sample (r, c) lies over source
// sample (y0 + r, x0 + c); the copied part is patch columns [cS, cE) and rows [rS, rE).
// 64-bit so that no centre or size can overflow.
struct CropWindow {
  std::int64_t x0, y0;
  std::int64_t cS, cE, rS, rE;
  bool overlaps() const { return cS < cE && rS < rE; }
};

CropWindow cropWindow(const ImageContent& patch, const ImageContent& source, int x, int y) {
  CropWindow w;
  const std::int64_t W = patch.width, H = patch.height;
  w.x0 = x - W / 2;
  w.y0 = y - H / 2;
  w.cS = w.x0 < 0 ? -w.x0 : 0;
  w.cE = std::min<std::int64_t>(W, source.width - w.x0);
  w.rS = w.y0 < 0 ? -w.y0 : 0;
  w.rE = std::min<std::int64_t>(H, source.height - w.y0);
  return w;
}

// Copies the copied part row by row; everything else is left as it is.
template <typename T>
void copyPart(T* const* patch, const T* const* source, const CropWindow& w) {
  const std::size_t count = static_cast<std::size_t>(w.cE - w.cS);
  for (std::int64_t r = w.rS; r < w.rE; ++r) {
    std::memcpy(patch[r] + w.cS, source[w.y0 + r] + (w.x0 + w.cS), count * sizeof(T));
  }
}

// Edge replication: every patch sample takes the source sample nearest to it. This
// also covers a window that misses the source altogether.
void replicateEdges(float* const* patch, std::int64_t W, std::int64_t H, const float* const* source,
                    std::int64_t srcW, std::int64_t srcH, const CropWindow& w) {
  const std::int64_t left = std::clamp<std::int64_t>(-w.x0, 0, W);          // columns before the source
  const std::int64_t right = std::clamp<std::int64_t>(srcW - w.x0, left, W);  // first column after it
  for (std::int64_t r = 0; r < H; ++r) {
    const float* s = source[clampIndex(w.y0 + r, srcH - 1)];
    float* p = patch[r];
    std::fill(p, p + left, s[0]);
    if (right > left) {
      std::memcpy(p + left, s + (w.x0 + left), static_cast<std::size_t>(right - left) * sizeof(float));
    }
    std::fill(p + right, p + W, s[srcW - 1]);
  }
}

// Patch index that a mirrored band sample copies, within the copied part [s, e).
// Before s the reflection is about sample s (not repeated); from e on it is about the
// line after sample e - 1 (repeated once). A band wider than the copied part would
// reflect past its far end: the farthest copied sample is taken instead.
inline std::int64_t mirrorIndex(std::int64_t i, std::int64_t s, std::int64_t e) {
  if (i < s) return std::min(2 * s - i, e - 1);
  if (i >= e) return std::max(2 * e - 1 - i, s);
  return i;
}

// Mirror mode. Reflecting rows and columns one after the other gives the same samples
// as filling the bands first and the corners from them.
void mirrorEdges(float* const* patch, std::int64_t W, std::int64_t H, const float* const* source,
                 const CropWindow& w) {
  const std::size_t count = static_cast<std::size_t>(w.cE - w.cS);
  for (std::int64_t r = 0; r < H; ++r) {
    const float* s = source[w.y0 + mirrorIndex(r, w.rS, w.rE)];
    float* p = patch[r];
    for (std::int64_t c = 0; c < w.cS; ++c) p[c] = s[w.x0 + mirrorIndex(c, w.cS, w.cE)];
    std::memcpy(p + w.cS, s + (w.x0 + w.cS), count * sizeof(float));
    for (std::int64_t c = w.cE; c < W; ++c) p[c] = s[w.x0 + mirrorIndex(c, w.cS, w.cE)];
  }
}

// Most frequent integer value 0..255 among count samples spaced by stride; each is
// truncated toward zero first and others are not counted. A tie goes to the smaller
// value; no counted sample gives 0.
float mostFrequentValue(const float* first, std::int64_t count, std::int64_t stride) {
  std::array<int, aver_bins> histogram{};
  for (std::int64_t k = 0; k < count; ++k) {
    const float v = first[k * stride];
    if (v > -1.0f && v < static_cast<float>(aver_bins)) ++histogram[static_cast<int>(v)];
  }
  return static_cast<float>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

// "aver" mode: each band takes the most frequent value of the copied part's border
// next to it. The corners belong to the top and bottom bands. Call after copyPart.
void fillWithBorderValues(float* const* patch, std::int64_t W, std::int64_t H, const CropWindow& w) {
  const std::int64_t copiedRows = w.rE - w.rS, copiedColumns = w.cE - w.cS;
  // The plane is one row-major block, so a column steps by W samples.
  const std::int64_t rowStride = W;
  const float left = mostFrequentValue(&patch[w.rS][w.cS], copiedRows, rowStride);
  const float right = mostFrequentValue(&patch[w.rS][w.cE - 1], copiedRows, rowStride);
  const float top = mostFrequentValue(&patch[w.rS][w.cS], copiedColumns, 1);
  const float bottom = mostFrequentValue(&patch[w.rE - 1][w.cS], copiedColumns, 1);
  for (std::int64_t r = 0; r < w.rS; ++r) std::fill(patch[r], patch[r] + W, top);
  for (std::int64_t r = w.rE; r < H; ++r) std::fill(patch[r], patch[r] + W, bottom);
  for (std::int64_t r = w.rS; r < w.rE; ++r) {
    std::fill(patch[r], patch[r] + w.cS, left);
    std::fill(patch[r] + w.cE, patch[r] + W, right);
  }
}

// The source plane a patch of this kind reads from; null when the source lacks it.
bool sourceHasPlanes(const ImageContent& patch, const ImageContent& source) {
  if (patch.bufferType == BUF_FLOAT) return source.floatGray != nullptr;
  if (patch.bufferType == BUF_UCHAR) return source.ucharGray != nullptr;
  return source.ucharRed != nullptr && source.ucharGreen != nullptr && source.ucharBlue != nullptr;
}

void clearPatch(ImageContent* patch) {
  if (patch->bufferType == BUF_FLOAT) {
    std::fill_n(patch->floatGray[0], patch->size, 0.0f);
  } else if (patch->bufferType == BUF_UCHAR) {
    std::memset(patch->ucharGray[0], 0, patch->size);
  } else {
    std::memset(patch->ucharRed[0], 0, patch->size);
    std::memset(patch->ucharGreen[0], 0, patch->size);
    std::memset(patch->ucharBlue[0], 0, patch->size);
  }
}

// True when source has a float grey plane with at least one sample.
bool hasFloatSamples(const ImageContent* source) {
  return source != nullptr && source->floatGray != nullptr && source->width > 0 &&
         source->height > 0;
}

}  // namespace

// Patch kinds BUF_FLOAT, BUF_UCHAR and BUF_3UCHAR read the same planes of source.
// Unsigned-char and colour patches keep their samples outside the copied part. Float
// patches fill them by mode: "aver", "mirror", anything else edge replication; a
// window that misses the source gives edge replication in every mode. A source
// without samples (or without the patch's planes) sets the patch to 0.
void ImageContent::crop(ImageContent* source, int x, int y, const char* mode) {
  if (source == nullptr || source == this) return;
  if (bufferType != BUF_FLOAT && bufferType != BUF_UCHAR && bufferType != BUF_3UCHAR) return;
  if (size == 0) return;
  if (source->width == 0 || source->height == 0 || !sourceHasPlanes(*this, *source)) {
    clearPatch(this);
    return;
  }
  const CropWindow w = cropWindow(*this, *source, x, y);

  if (bufferType == BUF_UCHAR) {
    if (w.overlaps()) copyPart(ucharGray, source->ucharGray, w);
    return;
  }
  if (bufferType == BUF_3UCHAR) {
    if (w.overlaps()) {
      copyPart(ucharRed, source->ucharRed, w);
      copyPart(ucharGreen, source->ucharGreen, w);
      copyPart(ucharBlue, source->ucharBlue, w);
    }
    return;
  }

  const bool aver = mode != nullptr && std::strcmp(mode, "aver") == 0;
  const bool mirror = mode != nullptr && std::strcmp(mode, "mirror") == 0;
  if (w.overlaps() && aver) {
    copyPart(floatGray, source->floatGray, w);
    fillWithBorderValues(floatGray, width, height, w);
  } else if (w.overlaps() && mirror) {
    mirrorEdges(floatGray, width, height, source->floatGray, w);
  } else {
    replicateEdges(floatGray, width, height, source->floatGray, source->width, source->height, w);
  }
}

void ImageContent::crop(ImageContent* source, int x, int y) { crop(source, x, y, "non"); }

// Bilinear value of the float grey plane at column x, row y. Along the last column or
// row only one direction is interpolated; (width - 1, height - 1) is the last sample;
// every other position, negative ones included, gives 0.
float ImageContent::getValue(float x, float y) {
  if (floatGray == nullptr || width == 0 || height == 0) return 0.0f;
  const int ix = floorToInt(x), iy = floorToInt(y);
  if (ix < 0 || iy < 0) return 0.0f;
  const std::size_t ux = static_cast<std::size_t>(ix), uy = static_cast<std::size_t>(iy);
  const std::size_t lastColumn = width - 1, lastRow = height - 1;
  const float fx = x - ix, fy = y - iy;
  if (ux < lastColumn && uy < lastRow) return bilinear(floatGray, ux, uy, fx, fy);
  if (ux == lastColumn && uy < lastRow) return linear(floatGray[uy][ux], floatGray[uy + 1][ux], fy);
  if (uy == lastRow && ux < lastColumn) return linear(floatGray[uy][ux], floatGray[uy][ux + 1], fx);
  if (ux == lastColumn && uy == lastRow) return floatGray[uy][ux];
  return 0.0f;
}

// Destination sample (hh + i, hw + j), i in -hh..hh and j in -hw..hw, is the source at
// X = x + a11 j + a12 i, Y = y + a21 j + a22 i: bilinear where the four neighbours
// exist, otherwise the nearest sample clamped into the source. hw = floor(W / 2), less
// 1 for an even W (likewise hh), so an even side leaves its last row or column alone.
// A source without samples sets the destination to 0.
void ImageContent::interpolate(ImageContent* source, float x, float y, float a11, float a12,
                               float a21, float a22) {
  if (floatGray == nullptr || size == 0) return;
  if (!hasFloatSamples(source)) {
    std::fill_n(floatGray[0], size, 0.0f);
    return;
  }
  const SourcePlane plane{source->floatGray, source->width, source->height};
  resampleAffine(plane, x, y, {a11, a12, a21, a22}, floatGray, width, height);
}

// angle in degrees. A destination column step moves 1/sx along (cos, -sin) in the
// source, a row step 1/sy along (sin, cos).
void ImageContent::interpolate(ImageContent* source, float x, float y, float sx, float sy,
                               float angle) {
  const AffineMatrix m = rotationMatrix(sx, sy, angle);
  interpolate(source, x, y, m.a11, m.a12, m.a21, m.a22);
}

// Destination (r, c) is the source at X = c fx, Y = r fy: bilinear inside, linear along
// the last column or row, and the clamped nearest sample beyond it (or before it, for
// negative factors). A source without samples sets the destination to 0.
void ImageContent::scale(ImageContent* source, float fx, float fy) {
  if (floatGray == nullptr || size == 0) return;
  if (!hasFloatSamples(source)) {
    std::fill_n(floatGray[0], size, 0.0f);
    return;
  }
  const float* const* s = source->floatGray;
  const std::int64_t lastColumn = source->width - 1, lastRow = source->height - 1;
  for (unsigned r = 0; r < height; ++r) {
    const float Y = static_cast<float>(r) * fy;
    const int iy = floorToInt(Y);
    const float dy = Y - iy;
    for (unsigned c = 0; c < width; ++c) {
      const float X = static_cast<float>(c) * fx;
      const int ix = floorToInt(X);
      const float dx = X - ix;
      float value;
      if (ix < 0 || iy < 0 || ix > lastColumn || iy > lastRow) {
        value = s[clampIndex(iy, lastRow)][clampIndex(ix, lastColumn)];
      } else if (ix < lastColumn && iy < lastRow) {
        value = bilinear(s, ix, iy, dx, dy);
      } else if (ix == lastColumn && iy < lastRow) {
        value = linear(s[iy][lastColumn], s[iy + 1][lastColumn], dy);
      } else if (ix < lastColumn && iy == lastRow) {
        value = linear(s[lastRow][ix], s[lastRow][ix + 1], dx);
      } else {
        value = s[lastRow][lastColumn];
      }
      floatGray[r][c] = value;
    }
  }
}

}  // namespace regdesc
