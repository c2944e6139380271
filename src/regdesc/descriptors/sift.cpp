// SIFT sampling, bin placement, normalisation and the computeSift forms.
#include <regdesc/descriptors/sift.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <regdesc/descriptors/patch_mask.h>
#include <regdesc/descriptors/sift_grid_sampler.h>
#include <regdesc/descriptors/type_codes.h>
#include <regdesc/filters/filter_images.h>
#include <regdesc/filters/gradient.h>

namespace regdesc {

namespace {

// Integer part rounded towards minus infinity the way the grid has always done it: a
// negative value v gives the integer part of v - 1, computed in double.
inline int floorIndex(float v) {
  // For example, 2.75 gives 2 and -0.25 gives -1. A whole negative value lands one lower than
  // floor would put it: -1.0 gives -2. PlaceInIndex still gets the right shares, because its
  // fraction is then 1 and the full weight moves to the upper neighbour, -1.
  return v < 0 ? static_cast<int>(static_cast<double>(v) - 1.0) : static_cast<int>(v);
}

// KeySample's loop in its general form: any grid, any angle.
void sampleAnyGrid(float* vec, const SiftWindow& window, float angle, int oriBins, int indexSize,
                   float range) {
  const int R = window.R;
  // Grid cells per sample. With R = 10 and indexSize = 4, b is 0.25 and h is 1.5, so the centre
  // sample falls midway between cells 1 and 2. At angle 0, offsets -10 and 10 map to -1 and 4,
  // which the strict bounds below leave out, so offsets -9 to 9 contribute.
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
      // The offset is rotated by -angle into the region's frame, then scaled and shifted. Adding
      // the double h makes the last sum a double that is rounded once to float; changing the types
      // here can change the bins' last bits.
      const float rx = static_cast<float>(b * (cs * static_cast<float>(dy) - sn * static_cast<float>(dx)) + h);
      const float cx = static_cast<float>(b * (cs * static_cast<float>(dx) + sn * static_cast<float>(dy)) + h);
      // A position up to one cell outside the grid still shares weight with a border cell, hence
      // -1 and indexSize as limits. The negated form also skips positions that are not a number.
      if (!(rx > -1 && rx < upper && cx > -1 && cx < upper)) continue;
      float m = magnitudeRow[column];
      if (maskRow != nullptr) m *= maskRow[R + dx];
      const float o = orientationRow[column] - angle;
      if (!std::isfinite(o)) continue;
      PlaceInIndex(vec, m, wrapOrientation(o, range), rx, cx, oriBins, indexSize, range);
    }
  }
}

// Requiring R > 0 also protects the division by 2R in sampleAnyGrid. A window lying wholly outside
// its image arrives here with a first offset greater than its last.
bool hasSamples(const SiftWindow& window) {
  return window.R > 0 && window.dyFirst <= window.dyLast && window.dxFirst <= window.dxLast;
}

// The fast sampler covers the SIFT grid at angles within [-pi, pi], where a relative
// orientation needs at most one turn added.
bool fastGridApplies(float angle, int oriBins, int indexSize, float range) {
  // All comparisons are exact, so any other grid or range takes the general loop. An angle that is
  // not a number fails the last two tests and also goes there, where every position is then
  // skipped.
  return oriBins == sift_ori_bins && indexSize == sift_index_size && range == sift_range &&
         angle >= -angle_pi_float && angle <= angle_pi_float;
}

// A patch of as many samples as the mask is weighted by it. The mask is indexed like
// the patch, so a patch of the same count but another shape (which would index past the
// mask) is left unweighted.
const float* const* maskFor(const ImageContent* magnitude, const ImageContent& mask) {
  const bool sameShape = magnitude->width == mask.width && magnitude->height == mask.height;
  return sameShape ? mask.floatGray : nullptr;
}

// Has to come after all sampling, since it turns the accumulated sums into whole numbers from 0 to
// 255. A vector that received no samples passes through as zeros.
void finishSift(FeatureDescriptor* record) {
  normalizeFeature(record->vec, sift_length);
  record->setType(mergeType(record->getType(), region_kind_mask, DSIFT));
}

}  // namespace

void sampleSiftWindow(float* vec, const SiftWindow& window, float angle, int oriBins,
                      int indexSize, float range, SimdLevel level) {
  if (vec == nullptr || !hasSamples(window) || oriBins <= 0 || indexSize <= 0) return;
  // Both branches add to what vec already holds. The level matters only to the first one.
  if (fastGridApplies(angle, oriBins, indexSize, range)) {
    sampleSiftGrid(vec, window, angle, level);
  } else {
    sampleAnyGrid(vec, window, angle, oriBins, indexSize, range);
  }
}

void KeySample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int oriBins, int indexSize, float range) {
  KeySample(vec, magnitude, orientation, angle, oriBins, indexSize, range, *patch_mask);
}

void KeySample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int oriBins, int indexSize, float range, const ImageContent& mask) {
  if (vec == nullptr || !isFloatImage(magnitude) || !isFloatImage(orientation)) return;
  // The window is limited by the magnitude's size alone, so the orientation image may be larger
  // but not smaller.
  if (orientation->width < magnitude->width || orientation->height < magnitude->height) return;
  SiftWindow window;
  window.magnitude = magnitude->floatGray;
  window.orientation = orientation->floatGray;
  // The width sets the centre for rows as well as columns, which suits square patches: a side of
  // 21 gives R = 10 with the middle sample at 10. A width of 1 gives R = 0 and nothing is sampled.
  window.R = static_cast<int>(magnitude->width / 2);
  window.centreRow = window.R;
  window.centreColumn = window.R;
  // Offsets -R..R, limited to the patch (an even side has no sample at +R).
  window.dyFirst = -window.R;
  // The subtraction is signed because the limit can be negative. A height of 21 gives min(10, 10)
  // = 10, a height of 20 gives 9, and a height of 5 gives -6, so rows 0 to 4 are read.
  window.dyLast = std::min<long long>(window.R, static_cast<long long>(magnitude->height) - 1 - window.R);
  window.dxFirst = -window.R;
  window.dxLast = std::min<long long>(window.R, static_cast<long long>(magnitude->width) - 1 - window.R);
  window.mask = maskFor(magnitude, mask);
  sampleSiftWindow(vec, window, angle, oriBins, indexSize, range);
}

void KeySampleOrig(float* vec, ImageContent* magnitude, ImageContent* orientation, int x, int y,
                   int radius, float angle, int oriBins, int indexSize, float range) {
  KeySampleOrig(vec, magnitude, orientation, x, y, radius, angle, oriBins, indexSize, range,
                *patch_mask);
}

void KeySampleOrig(float* vec, ImageContent* magnitude, ImageContent* orientation, int x, int y,
                   int radius, float angle, int oriBins, int indexSize, float range,
                   const ImageContent& mask) {
  if (vec == nullptr || !isFloatImage(magnitude) || !isFloatImage(orientation) || radius <= 0) {
    return;
  }
  // Images of different sizes are accepted here, unlike in KeySample; only their common area is
  // sampled.
  const long long width = std::min(magnitude->width, orientation->width);
  const long long height = std::min(magnitude->height, orientation->height);
  SiftWindow window;
  window.magnitude = magnitude->floatGray;
  window.orientation = orientation->floatGray;
  window.R = radius;
  window.centreRow = y;
  window.centreColumn = x;
  // Cuts the window at the image border: y = 3 with radius 10 starts at offset -3, which is row 0.
  // With y = -20 the first offset is 20 and the last is 10, so sampleSiftWindow finds the window
  // empty and returns.
  window.dyFirst = static_cast<int>(std::max<long long>(-radius, -static_cast<long long>(y)));
  window.dyLast = static_cast<int>(std::min<long long>(radius, height - 1 - y));
  window.dxFirst = static_cast<int>(std::max<long long>(-radius, -static_cast<long long>(x)));
  window.dxLast = static_cast<int>(std::min<long long>(radius, width - 1 - x));
  // Offsets -10 .. 10 read the mask at [10 + dy][10 + dx]: it must cover 21 x 21.
  constexpr unsigned side = patch_mask_side;
  const bool maskCovers = mask.height >= side && mask.width >= side;
  // A larger mask is accepted too, but only its first 21 rows and columns are read. At any other
  // radius the magnitudes go in unweighted.
  window.mask = radius == patch_mask_side / 2 && maskCovers ? mask.floatGray : nullptr;
  sampleSiftWindow(vec, window, angle, oriBins, indexSize, range);
}

void AddSample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int row, int col, float, float, float rx, float cx, int oriBins, int indexSize,
               float range) {
  AddSample(vec, magnitude, orientation, angle, row, col, 0.0f, 0.0f, rx, cx, oriBins, indexSize,
            range, *patch_mask);
}

void AddSample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int row, int col, float, float, float rx, float cx, int oriBins, int indexSize,
               float range, const ImageContent& mask) {
  if (vec == nullptr || !isFloatImage(magnitude) || !isFloatImage(orientation)) return;
  if (row < 0 || col < 0 || static_cast<unsigned>(row) >= magnitude->height ||
      static_cast<unsigned>(col) >= magnitude->width) {
    return;
  }
  // The mask covers 21 x 21 samples; beyond it a sample has no weight.
  const bool masked = static_cast<unsigned>(row) < mask.height && static_cast<unsigned>(col) < mask.width;
  // The mask is read at the sample's own row and column, with no centring. A sample beyond it adds
  // zeros, whereas KeySample leaves a patch unweighted when the shapes differ.
  const float weight = masked ? mask.floatGray[row][col] : 0.0f;
  const float m = weight * magnitude->floatGray[row][col];
  const float o = orientation->floatGray[row][col] - angle;
  if (!std::isfinite(o)) return;
  PlaceInIndex(vec, m, wrapOrientation(o, range), rx, cx, oriBins, indexSize, range);
}

void PlaceInIndex(float* vec, float mag, float ori, float rx, float cx, int oriBins,
                  int indexSize, float range) {
  if (vec == nullptr || oriBins <= 0 || indexSize <= 0) return;
  // The 1e6 limit keeps the conversions to int in range, and the negated test also rejects values
  // that are not a number. The orientation must already be wrapped into [0, range].
  if (!(std::fabs(rx) < 1e6f && std::fabs(cx) < 1e6f && ori >= 0 && ori <= range)) return;
  const float ob = static_cast<float>(oriBins) * ori / range;
  // With 8 bins, a 4 x 4 grid, mag 1, rx = 1.25, cx = -0.25 and ob = 2.4: ri = 1, ci = -1, oi = 2
  // and the fractions are 0.25, 0.75 and 0.4. Column -1 is dropped. Cell (1, 0) takes 0.75 * 0.75
  // = 0.5625, split into 0.3375 for bin 2 (element 34) and 0.225 for bin 3.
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
        // Covers bin 7's upper neighbour, and also ori equal to range: oi is then 8 with fraction
        // 0, so bin 0 takes the whole weight and the next step adds 0 to it.
        const int bin = o >= oriBins ? 0 : o;
        vec[(r * indexSize + c) * oriBins + bin] += wc * (o == oi ? 1 - fo : fo);
      }
    }
  }
}

// A sum of squares below 0.0001 is raised by 1 before the root, so a nearly empty vector keeps its
// small values instead of being blown up to unit length, and an all-zero one gets factor 1 rather
// than a division by zero.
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
    // Clipping happens once, so elements may exceed the cap again after the second scaling. For
    // example, (0.6, 0.8) is clipped to (0.2, 0.2) and becomes about (0.707, 0.707), which
    // quantises to 362 and is limited to 255.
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

void computeSift(ImageContent* a, ImageContent* b, ImageContent* magnitude, ImageContent* orientation,
                 FeatureDescriptor* record) {
  computeSift(a, b, magnitude, orientation, record, *patch_mask);
}

void computeSift(ImageContent*, ImageContent*, ImageContent* magnitude, ImageContent* orientation,
                 FeatureDescriptor* record, const ImageContent& mask) {
  if (record == nullptr) return;
  // Must precede sampling, which only adds and so needs a zeroed vector. If KeySample rejects the
  // images, the record still ends up as a typed all-zero descriptor.
  record->allocVec(sift_length);
  KeySample(record->vec, magnitude, orientation, record->getAngle(), sift_ori_bins,
            sift_index_size, sift_range, mask);
  finishSift(record);
}

void computeSift(ImageContent* patch, FeatureDescriptor* record) {
  computeSift(patch, record, *patch_mask);
}

void computeSift(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask) {
  // A patch that is not a float image leaves the record untouched, unlike the form above, which
  // allocates the vector first.
  if (record == nullptr || !isFloatImage(patch)) return;
  ImageContent magnitude(patch->height, patch->width, "float", 0.0f);
  ImageContent orientation(patch->height, patch->width, "float", 0.0f);
  gradAngle(patch, &magnitude, &orientation);
  record->allocVec(sift_length);
  KeySample(record->vec, &magnitude, &orientation, 0.0f, sift_ori_bins, sift_index_size,
            sift_range, mask);
  finishSift(record);
}

void computeSiftOrig(ImageContent* a, ImageContent* b, ImageContent* magnitude,
                     ImageContent* orientation, FeatureDescriptor* record) {
  computeSiftOrig(a, b, magnitude, orientation, record, *patch_mask);
}

void computeSiftOrig(ImageContent*, ImageContent*, ImageContent* magnitude,
                     ImageContent* orientation, FeatureDescriptor* record,
                     const ImageContent& mask) {
  if (record == nullptr) return;
  record->allocVec(sift_length);
  // Adding 0.5 before the cast rounds non-negative positions to the nearest pixel: 12.6 becomes
  // 13. The scale is only truncated, so 10.9 gives radius 10, which uses the mask, and a scale
  // below 1 gives radius 0, which samples nothing.
  const float x = record->getX() + 0.5f, y = record->getY() + 0.5f, s = record->getScale();
  // Positions or scales beyond the int range cannot be sampled: the vector stays zero.
  if (std::fabs(x) < 1e9f && std::fabs(y) < 1e9f && s >= 0 && s < 1e9f) {
    KeySampleOrig(record->vec, magnitude, orientation, static_cast<int>(x), static_cast<int>(y),
                  static_cast<int>(s), record->getAngle(), sift_ori_bins, sift_index_size,
                  sift_range, mask);
  }
  // Outside the condition, so the record gets its type even when nothing was sampled.
  finishSift(record);
}

void computeNON(ImageContent*, FeatureDescriptor*) {}

}  // namespace regdesc
