// SIFT sampling, bin placement, normalisation and the computeSift forms.
#include "descriptors/sift.h"

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "descriptors/patch_mask.h"
#include "descriptors/type_codes.h"
#include "filters/gradient.h"

namespace regdesc {

namespace {

// Integer part rounded towards minus infinity the way the grid has always done it: a
// negative value v gives the integer part of v - 1, computed in double.
inline int floorIndex(float v) {
  return v < 0 ? static_cast<int>(static_cast<double>(v) - 1.0) : static_cast<int>(v);
}

// Brings o into [0, range] by whole turns. Far-off values (a wild angle) are reduced
// with fmod first so the loops stay short; ordinary values take the loops alone.
inline float wrapOrientation(float o, float range) {
  if (std::fabs(o) > 64 * range) o = std::fmod(o, range);
  while (o > range) o -= range;
  while (o < 0) o += range;
  return o;
}

// Grid index of a grid position v > -1: floor(v), written as the grid has always
// computed it (a negative v gives the integer part of v - 1, which is -1 here).
inline int gridIndex(float v) { return static_cast<int>(v) - (v < 0); }

// The SIFT grid (4 x 4 cells of 8 bins) with one spare cell on every side, so that
// shares falling just outside the grid need no test: they land in the spare cells,
// which are dropped. Every grid bin receives exactly the additions PlaceInIndex would
// make, in the same order, so the sums are identical.
constexpr int padded_side = sift_index_size + 2;
constexpr int padded_bins = padded_side * padded_side * sift_ori_bins;

inline float* paddedCell(float* bins, int r, int c) {
  return bins + ((r + 1) * padded_side + (c + 1)) * sift_ori_bins;
}

// Per-window scratch rows, kept between calls so that no sample allocates. The
// columns arrays are indexed by column offset; the sample arrays by the samples of a
// row that fall inside the grid, in column order.
struct SamplerScratch {
  std::vector<float> sinColumn, cosColumn, rx, cx;
  std::vector<float> m;                          // magnitudes weighted by the mask
  std::vector<float> share;                      // eight bin shares per sample
  std::vector<int> bin;                          // where they go: two per sample
  void resize(int columns) {
    const std::size_t n = static_cast<std::size_t>(columns);
    for (std::vector<float>* v : {&sinColumn, &cosColumn, &rx, &cx, &m}) v->resize(n + 4);
    share.resize(8 * (n + 4));  // room for a last group of 4
    bin.resize(2 * (n + 4));
  }
};

// A run of samples of a row that lie inside the grid, and where their bin shares go.
struct SampleShares {
  const float* m;    // weighted magnitudes
  const float* ori;  // orientations
  const float* rx;   // grid positions, inside (-1, 4)
  const float* cx;
  float angle;
  // Per sample: the offsets in the padded grid of bins (ri, ci, oi) and
  // (ri, ci, oi + 1), orientation wrapped; the other six bins follow from them.
  int* bin;
  // Per sample: the eight (r, c, o) shares in PlaceInIndex order, r outer, o inner.
  float* share;
};

// PlaceInIndex's arithmetic for sample t (SIFT grid, angle within [-pi, pi]).
inline void computeShares(SampleShares& s, int t) {
  float o = s.ori[t] - s.angle;
  o += sift_range * static_cast<float>(o < 0);  // one turn at most
  // An orientation that is not a number adds nothing (its shares become 0).
  const bool usable = static_cast<int>(o >= 0) & static_cast<int>(o <= sift_range);
  const float mt = s.m[t];
  const float m = usable ? mt : 0.0f;
  o = usable ? o : 0.0f;
  const float rx = s.rx[t], cx = s.cx[t];
  const float ob = static_cast<float>(sift_ori_bins) * o / sift_range;
  const int ri = gridIndex(rx), ci = gridIndex(cx), oi = static_cast<int>(ob);
  const float fr = rx - static_cast<float>(ri);
  const float fc = cx - static_cast<float>(ci);
  const float fo = ob - static_cast<float>(oi);
  // Kept in double: these products are rounded once, to float. (A product of two
  // floats is exact in double, so m * fr and wr * fc are plain float products.)
  const float wr0 = static_cast<float>(static_cast<double>(m) * (1.0 - fr));
  const float wr1 = m * fr;
  const float w00 = static_cast<float>(static_cast<double>(wr0) * (1.0 - fc));
  const float w01 = wr0 * fc;
  const float w10 = static_cast<float>(static_cast<double>(wr1) * (1.0 - fc));
  const float w11 = wr1 * fc;
  const float keep = 1 - fo;
  float* share = s.share + 8 * t;
  share[0] = w00 * keep;
  share[1] = w00 * fo;
  share[2] = w01 * keep;
  share[3] = w01 * fo;
  share[4] = w10 * keep;
  share[5] = w10 * fo;
  share[6] = w11 * keep;
  share[7] = w11 * fo;
  const int cell = ((ri + 1) * padded_side + (ci + 1)) * sift_ori_bins;
  // oi is 0..8; bin 8 is bin 0. For oi = 8 the share of bin oi + 1 is 0 and may go
  // anywhere.
  s.bin[2 * t] = cell + (oi & (sift_ori_bins - 1));
  s.bin[2 * t + 1] = cell + ((oi + 1) & (sift_ori_bins - 1));
}

#ifdef __SSE2__
// (float)((double)a * (1.0 - (double)f)) for four lanes: each product rounded once in
// double, then to float, exactly as computeShares does it.
inline __m128 mulOneMinusInDouble(__m128 a, __m128 f) {
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d low = _mm_mul_pd(_mm_cvtps_pd(a), _mm_sub_pd(one, _mm_cvtps_pd(f)));
  const __m128d high = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)),
                                  _mm_sub_pd(one, _mm_cvtps_pd(_mm_movehl_ps(f, f))));
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}

// computeShares for samples t .. t + 3; vector and scalar float operations round
// alike, so the shares are the same bits.
inline void computeSharesOf4(SampleShares& s, int t) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 range = _mm_set1_ps(sift_range);
  __m128 o = _mm_sub_ps(_mm_loadu_ps(s.ori + t), _mm_set1_ps(s.angle));
  o = _mm_add_ps(o, _mm_and_ps(_mm_cmplt_ps(o, zero), range));
  const __m128 usable = _mm_and_ps(_mm_cmpge_ps(o, zero), _mm_cmple_ps(o, range));
  const __m128 m = _mm_and_ps(usable, _mm_loadu_ps(s.m + t));
  o = _mm_and_ps(usable, o);
  const __m128 rx = _mm_loadu_ps(s.rx + t), cx = _mm_loadu_ps(s.cx + t);
  const __m128 ob = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(static_cast<float>(sift_ori_bins)), o), range);
  // floor of a grid position above -1: truncation, less 1 below 0 (the mask is -1).
  const __m128i ri = _mm_add_epi32(_mm_cvttps_epi32(rx), _mm_castps_si128(_mm_cmplt_ps(rx, zero)));
  const __m128i ci = _mm_add_epi32(_mm_cvttps_epi32(cx), _mm_castps_si128(_mm_cmplt_ps(cx, zero)));
  const __m128i oi = _mm_cvttps_epi32(ob);
  const __m128 fr = _mm_sub_ps(rx, _mm_cvtepi32_ps(ri));
  const __m128 fc = _mm_sub_ps(cx, _mm_cvtepi32_ps(ci));
  const __m128 fo = _mm_sub_ps(ob, _mm_cvtepi32_ps(oi));
  const __m128 wr0 = mulOneMinusInDouble(m, fr);
  const __m128 wr1 = _mm_mul_ps(m, fr);
  const __m128 w00 = mulOneMinusInDouble(wr0, fc);
  const __m128 w01 = _mm_mul_ps(wr0, fc);
  const __m128 w10 = mulOneMinusInDouble(wr1, fc);
  const __m128 w11 = _mm_mul_ps(wr1, fc);
  const __m128 keep = _mm_sub_ps(_mm_set1_ps(1.0f), fo);
  // Shares by kind, four samples each, turned into eight shares per sample.
  __m128 s0 = _mm_mul_ps(w00, keep), s1 = _mm_mul_ps(w00, fo);
  __m128 s2 = _mm_mul_ps(w01, keep), s3 = _mm_mul_ps(w01, fo);
  __m128 s4 = _mm_mul_ps(w10, keep), s5 = _mm_mul_ps(w10, fo);
  __m128 s6 = _mm_mul_ps(w11, keep), s7 = _mm_mul_ps(w11, fo);
  _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
  _MM_TRANSPOSE4_PS(s4, s5, s6, s7);
  float* share = s.share + 8 * t;
  _mm_storeu_ps(share, s0);
  _mm_storeu_ps(share + 4, s4);
  _mm_storeu_ps(share + 8, s1);
  _mm_storeu_ps(share + 12, s5);
  _mm_storeu_ps(share + 16, s2);
  _mm_storeu_ps(share + 20, s6);
  _mm_storeu_ps(share + 24, s3);
  _mm_storeu_ps(share + 28, s7);
  const __m128i one = _mm_set1_epi32(1);
  const __m128i row = _mm_add_epi32(ri, one);
  const __m128i column = _mm_add_epi32(ci, one);
  // (row * 6 + column) * 8
  const __m128i rowTimesSix = _mm_add_epi32(_mm_slli_epi32(row, 2), _mm_slli_epi32(row, 1));
  static_assert(padded_side == 6 && sift_ori_bins == 8, "shift arithmetic assumes the SIFT grid");
  const __m128i cell = _mm_slli_epi32(_mm_add_epi32(rowTimesSix, column), 3);
  const __m128i mask = _mm_set1_epi32(sift_ori_bins - 1);
  const __m128i bin0 = _mm_add_epi32(cell, _mm_and_si128(oi, mask));
  const __m128i bin1 = _mm_add_epi32(cell, _mm_and_si128(_mm_add_epi32(oi, one), mask));
  // Interleaved: bin0 and bin1 of each sample side by side.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s.bin + 2 * t), _mm_unpacklo_epi32(bin0, bin1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s.bin + 2 * t + 4), _mm_unpackhi_epi32(bin0, bin1));
}
#endif

// KeySample's loop for the SIFT geometry and an angle within [-pi, pi], where the
// relative orientation needs at most one turn added. Per row: the grid positions are
// computed together, the run of samples inside the grid found, their eight bin shares
// computed four at a time (vector and scalar float operations round alike), then the
// shares are added to the bins one sample after the other, in row-major order as the
// plain loop does.
void sampleSiftGrid(float* vec, const SiftWindow& window, float angle) {
  const int R = window.R;
  // Kept in double, stored as float: part of the result.
  const float b = static_cast<float>((sift_index_size + 1) / (2.0 * R));
  // The grid offset 1.5 is added in float: for a float v, v + 1.5 rounded once to float
  // equals v + 1.5 rounded to double and then to float (the double sum is exact unless
  // |v| < 2^-30, where both give 1.5).
  constexpr float h = (sift_index_size - 1) / 2.0f;
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float upper = static_cast<float>(sift_index_size);

  static thread_local SamplerScratch scratch;
  const int columns = window.dxLast - window.dxFirst + 1;
  scratch.resize(columns);
  float* const sinColumn = scratch.sinColumn.data();
  float* const cosColumn = scratch.cosColumn.data();
  float* const rxRow = scratch.rx.data();
  float* const cxRow = scratch.cx.data();
  float* const sm = scratch.m.data();
  for (int k = 0; k < columns; ++k) {
    const float dx = static_cast<float>(window.dxFirst + k);
    cosColumn[k] = cs * dx;
    sinColumn[k] = sn * dx;
  }

  float bins[padded_bins] = {};
  for (int r = 0; r < sift_index_size; ++r) {
    for (int c = 0; c < sift_index_size; ++c) {
      std::copy_n(vec + (r * sift_index_size + c) * sift_ori_bins, sift_ori_bins, paddedCell(bins, r, c));
    }
  }

  for (int dy = window.dyFirst; dy <= window.dyLast; ++dy) {
    const float csdy = cs * static_cast<float>(dy);
    const float sndy = sn * static_cast<float>(dy);
    for (int k = 0; k < columns; ++k) {
      rxRow[k] = b * (csdy - sinColumn[k]) + h;
      cxRow[k] = b * (cosColumn[k] + sndy) + h;
    }
    // Grid positions are monotonic along a row (each rounding step is), so the samples
    // inside the grid form one run of columns: find its two ends.
    const auto insideGrid = [&](int k) {
      return rxRow[k] > -1 && rxRow[k] < upper && cxRow[k] > -1 && cxRow[k] < upper;
    };
    int kFirst = 0;
    while (kFirst < columns && !insideGrid(kFirst)) ++kFirst;
    if (kFirst == columns) continue;
    int kLast = columns - 1;
    while (!insideGrid(kLast)) --kLast;
    const int count = kLast - kFirst + 1;
    const long long first = window.centreColumn + window.dxFirst + kFirst;  // first column used
    const float* magnitudeRow = window.magnitude[window.centreRow + dy] + first;
    const float* orientationRow = window.orientation[window.centreRow + dy] + first;
    const float* m = magnitudeRow;
    if (window.mask != nullptr) {
      const float* maskRow = window.mask[R + dy] + (R + window.dxFirst + kFirst);
      for (int t = 0; t < count; ++t) sm[t] = magnitudeRow[t] * maskRow[t];
      m = sm;
    }
    SampleShares shares{m, orientationRow, rxRow + kFirst, cxRow + kFirst, angle,
                        scratch.bin.data(), scratch.share.data()};
    int t = 0;
#ifdef __SSE2__
    for (; t + 4 <= count; t += 4) computeSharesOf4(shares, t);
#endif
    for (; t < count; ++t) computeShares(shares, t);
    constexpr int next_column = sift_ori_bins, next_row = padded_side * sift_ori_bins;
    for (t = 0; t < count; ++t) {
      const float* share = shares.share + 8 * t;
      float* b0 = bins + shares.bin[2 * t];
      float* b1 = bins + shares.bin[2 * t + 1];
      b0[0] += share[0];
      b1[0] += share[1];
      b0[next_column] += share[2];
      b1[next_column] += share[3];
      b0[next_row] += share[4];
      b1[next_row] += share[5];
      b0[next_row + next_column] += share[6];
      b1[next_row + next_column] += share[7];
    }
  }
  for (int r = 0; r < sift_index_size; ++r) {
    for (int c = 0; c < sift_index_size; ++c) {
      std::copy_n(paddedCell(bins, r, c), sift_ori_bins, vec + (r * sift_index_size + c) * sift_ori_bins);
    }
  }
}

// KeySample's loop in its general form: any grid, any angle.
void sampleAnyGrid(float* vec, const SiftWindow& window, float angle, int oriBins, int indexSize,
                   float range) {
  const int R = window.R;
  const float b = static_cast<float>((indexSize + 1) / (2.0 * R));  // double, stored as float
  const double h = (indexSize - 1) / 2.0;
  const float cs = std::cos(angle), sn = std::sin(angle);
  const float upper = static_cast<float>(indexSize);
  for (int dy = window.dyFirst; dy <= window.dyLast; ++dy) {
    const float* magnitudeRow = window.magnitude[window.centreRow + dy];
    const float* orientationRow = window.orientation[window.centreRow + dy];
    const float* maskRow = window.mask != nullptr ? window.mask[R + dy] : nullptr;
    for (int dx = window.dxFirst; dx <= window.dxLast; ++dx) {
      const long long column = window.centreColumn + dx;
      const float rx = static_cast<float>(b * (cs * static_cast<float>(dy) - sn * static_cast<float>(dx)) + h);
      const float cx = static_cast<float>(b * (cs * static_cast<float>(dx) + sn * static_cast<float>(dy)) + h);
      if (!(rx > -1 && rx < upper && cx > -1 && cx < upper)) continue;
      float m = magnitudeRow[column];
      if (maskRow != nullptr) m *= maskRow[R + dx];
      const float o = orientationRow[column] - angle;
      if (!std::isfinite(o)) continue;
      PlaceInIndex(vec, m, wrapOrientation(o, range), rx, cx, oriBins, indexSize, range);
    }
  }
}

bool isFloatImage(const ImageContent* image) {
  return image != nullptr && image->bufferType == BUF_FLOAT;
}

// A patch of as many samples as patch_mask is weighted by it.
const float* const* maskFor(const ImageContent* magnitude) {
  return magnitude->size == patch_mask->size ? patch_mask->floatGray : nullptr;
}

void finishSift(FeatureDescriptor* record) {
  normalizeFeature(record->vec, sift_length);
  record->setType(mergeType(record->getType(), region_kind_mask, DSIFT));
}

}  // namespace

void sampleSiftWindow(float* vec, const SiftWindow& window, float angle, int oriBins,
                      int indexSize, float range) {
  if (vec == nullptr || window.R <= 0 || window.dyFirst > window.dyLast ||
      window.dxFirst > window.dxLast || oriBins <= 0 || indexSize <= 0) {
    return;
  }
  const float pi = static_cast<float>(M_PI);
  const bool siftGrid = oriBins == sift_ori_bins && indexSize == sift_index_size && range == sift_range;
  if (siftGrid && angle >= -pi && angle <= pi) {
    sampleSiftGrid(vec, window, angle);
  } else {
    sampleAnyGrid(vec, window, angle, oriBins, indexSize, range);
  }
}

void KeySample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int oriBins, int indexSize, float range) {
  if (vec == nullptr || !isFloatImage(magnitude) || !isFloatImage(orientation)) return;
  if (orientation->width < magnitude->width || orientation->height < magnitude->height) return;
  SiftWindow window;
  window.magnitude = magnitude->floatGray;
  window.orientation = orientation->floatGray;
  window.R = static_cast<int>(magnitude->width / 2);
  window.centreRow = window.R;
  window.centreColumn = window.R;
  // Offsets -R..R, limited to the patch (an even side has no sample at +R).
  window.dyFirst = -window.R;
  window.dyLast = std::min<long long>(window.R, static_cast<long long>(magnitude->height) - 1 - window.R);
  window.dxFirst = -window.R;
  window.dxLast = std::min<long long>(window.R, static_cast<long long>(magnitude->width) - 1 - window.R);
  window.mask = maskFor(magnitude);
  sampleSiftWindow(vec, window, angle, oriBins, indexSize, range);
}

void KeySampleOrig(float* vec, ImageContent* magnitude, ImageContent* orientation, int x, int y,
                   int radius, float angle, int oriBins, int indexSize, float range) {
  if (vec == nullptr || !isFloatImage(magnitude) || !isFloatImage(orientation) || radius <= 0) {
    return;
  }
  const long long width = std::min(magnitude->width, orientation->width);
  const long long height = std::min(magnitude->height, orientation->height);
  SiftWindow window;
  window.magnitude = magnitude->floatGray;
  window.orientation = orientation->floatGray;
  window.R = radius;
  window.centreRow = y;
  window.centreColumn = x;
  window.dyFirst = static_cast<int>(std::max<long long>(-radius, -static_cast<long long>(y)));
  window.dyLast = static_cast<int>(std::min<long long>(radius, height - 1 - y));
  window.dxFirst = static_cast<int>(std::max<long long>(-radius, -static_cast<long long>(x)));
  window.dxLast = static_cast<int>(std::min<long long>(radius, width - 1 - x));
  window.mask = radius == patch_mask_side / 2 ? patch_mask->floatGray : nullptr;
  sampleSiftWindow(vec, window, angle, oriBins, indexSize, range);
}

void AddSample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int row, int col, float, float, float rx, float cx, int oriBins, int indexSize,
               float range) {
  if (vec == nullptr || !isFloatImage(magnitude) || !isFloatImage(orientation)) return;
  if (row < 0 || col < 0 || static_cast<unsigned>(row) >= magnitude->height ||
      static_cast<unsigned>(col) >= magnitude->width) {
    return;
  }
  // The mask covers 21 x 21 samples; beyond it a sample has no weight.
  const bool masked = static_cast<unsigned>(row) < patch_mask->height &&
                      static_cast<unsigned>(col) < patch_mask->width;
  const float weight = masked ? patch_mask->floatGray[row][col] : 0.0f;
  const float m = weight * magnitude->floatGray[row][col];
  const float o = orientation->floatGray[row][col] - angle;
  if (!std::isfinite(o)) return;
  PlaceInIndex(vec, m, wrapOrientation(o, range), rx, cx, oriBins, indexSize, range);
}

void PlaceInIndex(float* vec, float mag, float ori, float rx, float cx, int oriBins,
                  int indexSize, float range) {
  if (vec == nullptr || oriBins <= 0 || indexSize <= 0) return;
  if (!(std::fabs(rx) < 1e6f && std::fabs(cx) < 1e6f && ori >= 0 && ori <= range)) return;
  const float ob = static_cast<float>(oriBins) * ori / range;
  const int ri = floorIndex(rx), ci = floorIndex(cx), oi = floorIndex(ob);
  const float fr = rx - static_cast<float>(ri);
  const float fc = cx - static_cast<float>(ci);
  const float fo = ob - static_cast<float>(oi);
  for (int r = ri; r <= ri + 1; ++r) {
    if (r < 0 || r >= indexSize) continue;
    // Kept in double: these products are rounded once, to float.
    const float wr = static_cast<float>(static_cast<double>(mag) * (r == ri ? 1.0 - fr : fr));
    for (int c = ci; c <= ci + 1; ++c) {
      if (c < 0 || c >= indexSize) continue;
      const float wc = static_cast<float>(static_cast<double>(wr) * (c == ci ? 1.0 - fc : fc));
      for (int o = oi; o <= oi + 1; ++o) {
        const int bin = o >= oriBins ? 0 : o;
        vec[(r * indexSize + c) * oriBins + bin] += wc * (o == oi ? 1 - fo : fo);
      }
    }
  }
}

void NormalizeVect(float* vec, int n) {
  if (vec == nullptr || n <= 0) return;
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += vec[i] * vec[i];
  // Kept in double, stored as float: part of the result.
  const float factor = sum >= 0.0001 ? static_cast<float>(1.0 / std::sqrt(static_cast<double>(sum)))
                                      : static_cast<float>(1.0 / std::sqrt(static_cast<double>(sum + 1)));
  for (int i = 0; i < n; ++i) vec[i] *= factor;
}

void normalizeFeature(float* vec, int n) {
  if (vec == nullptr || n <= 0) return;
  NormalizeVect(vec, n);
  bool clipped = false;
  for (int i = 0; i < n; ++i) {
    if (vec[i] > sift_clip) {
      vec[i] = sift_clip;
      clipped = true;
    }
  }
  if (clipped) NormalizeVect(vec, n);
  for (int i = 0; i < n; ++i) {
    const int quantised = static_cast<int>(vec[i] * sift_quantum);
    vec[i] = static_cast<float>(std::min(quantised, 255));
  }
}

void computeSift(ImageContent*, ImageContent*, ImageContent* magnitude, ImageContent* orientation,
                 FeatureDescriptor* record) {
  if (record == nullptr) return;
  record->allocVec(sift_length);
  KeySample(record->vec, magnitude, orientation, record->getAngle(), sift_ori_bins,
            sift_index_size, sift_range);
  finishSift(record);
}

void computeSift(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr || !isFloatImage(patch)) return;
  ImageContent magnitude(patch->height, patch->width, "float", 0.0f);
  ImageContent orientation(patch->height, patch->width, "float", 0.0f);
  gradAngle(patch, &magnitude, &orientation);
  record->allocVec(sift_length);
  KeySample(record->vec, &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size,
            sift_range);
  finishSift(record);
}

void computeSiftOrig(ImageContent*, ImageContent*, ImageContent* magnitude,
                     ImageContent* orientation, FeatureDescriptor* record) {
  if (record == nullptr) return;
  record->allocVec(sift_length);
  const float x = record->getX() + 0.5f, y = record->getY() + 0.5f, s = record->getScale();
  // Positions or scales beyond the int range cannot be sampled: the vector stays zero.
  if (std::fabs(x) < 1e9f && std::fabs(y) < 1e9f && s >= 0 && s < 1e9f) {
    KeySampleOrig(record->vec, magnitude, orientation, static_cast<int>(x), static_cast<int>(y),
                  static_cast<int>(s), record->getAngle(), sift_ori_bins, sift_index_size,
                  sift_range);
  }
  finishSift(record);
}

void computeNON(ImageContent*, FeatureDescriptor*) {}

}  // namespace regdesc
