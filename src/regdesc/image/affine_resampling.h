// One destination row of ImageContent::interpolate (the seven-argument form), with the
// vectors of a level. Sample k of the row is the source at
//   X = (x + a11 j) + a12i,  Y = (y + a21 j) + a22i,  j = firstColumn + k,
// where a12i and a22i are the row's float products a12 * i and a22 * i: bilinear (in
// double, with the float products fx * right-hand sample of the plain formula) where
// the four neighbours exist, else the nearest sample clamped into the source. Every
// path rounds exactly as the plain loop, so the row is the same on every processor.
#pragma once

#include <cstdint>

#include <regdesc/support/simd_level.h>

namespace regdesc {

// A float plane of width x height samples, row r at rows[r]; or, when transposed, a
// plane stored column by column: column c at rows[c], sample (c, r) at rows[c][r]. The
// values computed from either are the same.
struct SourcePlane {
  const float* const* rows;
  std::int64_t width, height;
  bool transposed = false;
};

struct AffineRow {
  float x, y, a11, a21, a12i, a22i;
  std::int64_t firstColumn;
  std::int64_t count;
};

// The row with the vectors of level (every level gives the same row).
void resampleAffineRow(const SourcePlane& source, const AffineRow& row, float* out,
                       SimdLevel level = simdLevel());

// The plain loop, for reference.
void resampleAffineRowPlain(const SourcePlane& source, const AffineRow& row, float* out);

// The sampling matrix of a destination whose column step moves 1/sx along (cos, -sin)
// and whose row step moves 1/sy along (sin, cos) in the source, angle in degrees:
// cosine and sine in double, each element rounded once to float.
struct AffineMatrix {
  float a11, a12, a21, a22;
};
AffineMatrix rotationMatrix(float sx, float sy, float angle);

// A whole destination of width x height samples, row r at rows[r], centred on (x, y):
// sample (hh + i, hw + j), i in -hh..hh and j in -hw..hw, is the source at
// X = x + a11 j + a12 i, Y = y + a21 j + a22 i, with hw = floor(width / 2), less 1 for an
// even width (likewise hh); an even side leaves its last column or row alone.
void resampleAffine(const SourcePlane& source, float x, float y, const AffineMatrix& m,
                    float* const* rows, std::int64_t width, std::int64_t height,
                    SimdLevel level = simdLevel());

}  // namespace regdesc
