// One destination row of ImageContent::interpolate (the seven-argument form), with the
// processor's widest vectors. Sample k of the row is the source at
//   X = (x + a11 j) + a12i,  Y = (y + a21 j) + a22i,  j = firstColumn + k,
// where a12i and a22i are the row's float products a12 * i and a22 * i: bilinear (in
// double, with the float products fx * right-hand sample of the plain formula) where
// the four neighbours exist, else the nearest sample clamped into the source. Every
// path rounds exactly as the plain loop, so the row is the same on every processor.
#pragma once

#include <cstdint>

namespace regdesc {

// A float plane of width x height samples, row r at rows[r].
struct SourcePlane {
  const float* const* rows;
  std::int64_t width, height;
};

struct AffineRow {
  float x, y, a11, a21, a12i, a22i;
  std::int64_t firstColumn;
  std::int64_t count;
};

// The row with the vector level in use (support/simd_level.h).
void resampleAffineRow(const SourcePlane& source, const AffineRow& row, float* out);

// The plain loop, for reference.
void resampleAffineRowPlain(const SourcePlane& source, const AffineRow& row, float* out);

}  // namespace regdesc
