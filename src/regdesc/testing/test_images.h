// Test support: small images built from a formula, their comparison, and image files
// written byte by byte (independently of the library's writers, so a reader test does
// not lean on the code it checks).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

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

using Rgb = std::array<unsigned char, 3>;

// Fills a BUF_3UCHAR image with pixel (row, column) = colour(row, column).
inline void fillColor(ImageContent& image, const std::function<Rgb(int row, int column)>& colour) {
  for (unsigned r = 0; r < image.height; ++r) {
    for (unsigned c = 0; c < image.width; ++c) {
      const Rgb v = colour(static_cast<int>(r), static_cast<int>(c));
      image.ucharRed[r][c] = v[0];
      image.ucharGreen[r][c] = v[1];
      image.ucharBlue[r][c] = v[2];
    }
  }
}

// A fixed pseudo-random colour, the same on every run.
inline Rgb patternColor(int row, int column) {
  unsigned v = static_cast<unsigned>(row) * 73856093u ^ static_cast<unsigned>(column) * 19349663u;
  v = v * 1103515245u + 12345u;
  return {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}

// The bytes of a binary PGM ("P5", maxval 255) of a BUF_UCHAR image or a binary PPM
// ("P6") of a BUF_3UCHAR image, rows top to bottom; other kinds give "".
inline std::string netpbmBytes(const ImageContent& image) {
  const bool grey = image.bufferType == BUF_UCHAR;
  if (!grey && image.bufferType != BUF_3UCHAR) return "";
  std::string bytes = std::string(grey ? "P5\n" : "P6\n") + std::to_string(image.width) + " " +
                      std::to_string(image.height) + "\n255\n";
  for (unsigned r = 0; r < image.height; ++r)
    for (unsigned c = 0; c < image.width; ++c) {
      if (grey) {
        bytes += static_cast<char>(image.ucharGray[r][c]);
      } else {
        bytes += static_cast<char>(image.ucharRed[r][c]);
        bytes += static_cast<char>(image.ucharGreen[r][c]);
        bytes += static_cast<char>(image.ucharBlue[r][c]);
      }
    }
  return bytes;
}

}  // namespace regdesc::test
