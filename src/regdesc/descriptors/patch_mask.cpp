// The shared patch mask and the photometric patch normalisation.
#include <regdesc/descriptors/patch_mask.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace regdesc {

namespace {

// A patch is flat when its masked samples spread over no more than this fraction of
// their magnitude: max - min <= flat_patch_tolerance * max(|min|, |max|). The float mean
// of equal samples is often not their value, which leaves a deviation of about 1e-6 of
// the value that the mapping would blow up to full contrast; such a spread is rounding,
// not texture (an 8-bit image cannot make one below 1 / 255 of the signal).
constexpr float flat_patch_tolerance = 1e-5f;

// The mask of each thread, made when the thread first uses it and released when it ends.
thread_local ImageContent thread_patch_mask(patch_mask_side, patch_mask_side, "float", 1.0f);
}  // namespace

thread_local ImageContent* patch_mask = &thread_patch_mask;

void resetPatchMask() {
  patch_mask = &thread_patch_mask;
  patch_mask->set(1.0f);
}

void initPatchMask(int size) { initPatchMask(*patch_mask, size); }

void initPatchMask(ImageContent& mask, int size) {
  if (size < 1 || size > patch_mask_side) {
    std::cout << "initPatchMask: size " << size << " is outside 1 .. " << patch_mask_side
              << "; mask unchanged" << std::endl;
    return;
  }
  if (mask.bufferType != BUF_FLOAT || size > static_cast<long long>(mask.width) ||
      size > static_cast<long long>(mask.height)) {
    std::cout << "initPatchMask: size " << size << " does not fit the " << mask.height << " x "
              << mask.width << " mask; mask unchanged" << std::endl;
    return;
  }
  const int a = size / 2;
  const int r2 = a * a;
  const float d = static_cast<float>(0.9 * r2);  // double, stored as float
  float* const* weights = mask.floatGray;
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) {
      const int u = column - a, v = row - a;
      const int distance2 = u * u + v * v;
      weights[row][column] = distance2 < r2 ? std::exp(-static_cast<float>(distance2) / d) : 0.0f;
    }
  }
}

void normalize(ImageContent* patch, int, int, float) { normalize(patch, *patch_mask); }

void normalize(ImageContent* patch, const ImageContent& weights) {
  if (patch == nullptr || patch->bufferType != BUF_FLOAT) return;
  // Pixels beyond the mask have no weight to read: such a patch is left as it is.
  if (patch->height > weights.height || patch->width > weights.width) {
    std::cout << "normalize: a " << patch->height << " x " << patch->width
              << " patch exceeds the " << weights.height << " x " << weights.width
              << " patch mask; patch unchanged" << std::endl;
    return;
  }
  const unsigned rows = patch->height, columns = patch->width;
  float* const* p = patch->floatGray;
  const float* const* mask = weights.floatGray;
  float sum = 0;
  int count = 0;
  float lowest = 0, highest = 0;
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) {
      if (mask[r][c] > 0) {
        const float value = p[r][c];
        if (count == 0) lowest = highest = value;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        sum += value;
        ++count;
      }
    }
  }
  const float magnitude = std::max(std::fabs(lowest), std::fabs(highest));
  if (count == 0 || highest - lowest <= flat_patch_tolerance * magnitude) {
    patch->set(128.0f);
    return;
  }
  const float mean = sum / count;
  float deviation2 = 0;
  for (unsigned r = 0; r < rows; ++r) {
    for (unsigned c = 0; c < columns; ++c) {
      if (mask[r][c] > 0) deviation2 += (mean - p[r][c]) * (mean - p[r][c]);
    }
  }
  const float deviation = std::sqrt(deviation2 / count);
  if (!(deviation > 0)) {
    patch->set(128.0f);
    return;
  }
  const float factor = 50.0f / deviation;
  for (unsigned i = 0; i < patch->size; ++i) {
    const float value = (p[0][i] - mean) * factor + 128.0f;
    p[0][i] = std::clamp(value, 0.0f, 255.0f);
  }
}

}  // namespace regdesc
