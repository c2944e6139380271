// Small float images for the filter tests, built from a formula, and their comparison.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <regdesc/image/image_content.h>

namespace regdesc::test {

// A rows x columns float image with sample (r, c) = value(r, c).
inline void fillImage(ImageContent& img, const std::function<float(int r, int c)>& value) {
  for (unsigned r = 0; r < img.height; ++r)
    for (unsigned c = 0; c < img.width; ++c)
      img.floatGray[r][c] = value(static_cast<int>(r), static_cast<int>(c));
}

// dst (columns x rows) = the transpose of src (rows x columns).
inline void transpose(const ImageContent& src, ImageContent& dst) {
  for (unsigned r = 0; r < src.height; ++r)
    for (unsigned c = 0; c < src.width; ++c) dst.floatGray[c][r] = src.floatGray[r][c];
}

// A fixed pseudo-random pattern in [0, 255), the same on every run.
inline float pattern(int r, int c) {
  unsigned v = static_cast<unsigned>(r) * 73856093u ^ static_cast<unsigned>(c) * 19349663u;
  v = v * 1103515245u + 12345u;
  return static_cast<float>((v >> 8) % 25500u) / 100.0f;
}

// Exactly equal samples (same sizes expected).
inline ::testing::AssertionResult sameImages(const ImageContent& a, const ImageContent& b) {
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << "sizes differ";
  for (unsigned r = 0; r < a.height; ++r)
    for (unsigned c = 0; c < a.width; ++c)
      if (!(a.floatGray[r][c] == b.floatGray[r][c]))
        return ::testing::AssertionFailure() << "differ at row " << r << " column " << c << ": "
                                             << a.floatGray[r][c] << " vs " << b.floatGray[r][c];
  return ::testing::AssertionSuccess();
}

// Samples within tolerance of each other.
inline ::testing::AssertionResult nearImages(const ImageContent& a, const ImageContent& b,
                                             float tolerance) {
  if (a.width != b.width || a.height != b.height)
    return ::testing::AssertionFailure() << "sizes differ";
  for (unsigned r = 0; r < a.height; ++r)
    for (unsigned c = 0; c < a.width; ++c)
      if (!(std::abs(a.floatGray[r][c] - b.floatGray[r][c]) <= tolerance))
        return ::testing::AssertionFailure() << "differ at row " << r << " column " << c << ": "
                                             << a.floatGray[r][c] << " vs " << b.floatGray[r][c];
  return ::testing::AssertionSuccess();
}

}  // namespace regdesc::test
