// The readers and writers of the image file formats, and the checks and sample
// mappings they share. Used by image_files.cpp, which picks the reader by content;
// not installed.
#pragma once

#include <cstdint>
#include <string>

#include <regdesc/image/image_content.h>

namespace regdesc::codec {

// Each reader fills image, which is empty on entry, from the file at path. On failure
// it returns false with a one-line error naming the file; image may then hold planes
// that the caller discards. Nothing is printed.

// colorType receives the PNG colour type once the header is read (-1 before).
bool readPng(const char* path, std::uint64_t maxPixels, ImageContent& image, std::string& error,
             int& colorType);
bool readJpeg(const char* path, std::uint64_t maxPixels, ImageContent& image, std::string& error);
bool readTiff(const char* path, std::uint64_t maxPixels, ImageContent& image, std::string& error);
// format: image_format_pgm, _pgm_g, _ppm, _ascii_pgm or _ascii_ppm.
bool readNetpbm(const char* path, int format, std::uint64_t maxPixels, ImageContent& image,
                std::string& error);

// "what: path" on one line: control characters (a decoder's line breaks) become blanks.
std::string fileMessage(const std::string& what, const char* path);

// Neither side 0, and the samples of one plane fit the 32-bit `size`.
bool validImageDimensions(std::uint64_t rows, std::uint64_t columns);

// True when an image of rows x columns can be held (neither side 0, a plane's samples
// fit the 32-bit `size`) and has at most maxPixels pixels; else false with the error
// "invalid image size W x H: PATH" or "image too large: W x H pixels, limit N: PATH".
bool checkImageSize(std::uint64_t rows, std::uint64_t columns, std::uint64_t maxPixels,
                    const char* path, std::string& error);

// A sample v of a format whose largest value is maxValue (1 .. 65535), as an 8-bit
// sample: round(v * 255 / maxValue), halves up; v above maxValue gives 255.
inline unsigned char eightBitSample(std::uint32_t v, std::uint32_t maxValue) {
  if (v >= maxValue) return 255;
  return static_cast<unsigned char>((v * 255u + maxValue / 2) / maxValue);
}

// The 8-bit copy float2char makes of a float plane of n samples: truncation when every
// sample lies in 0 .. 255, else (v - minimum) * scale with scale = 255 / (maximum -
// minimum) (0 for a flat plane), truncated, low byte kept.
struct EightBitMapping {
  float minimum = 0;
  float maximum = 0;
  float scale = 0;
  bool stretched = false;  // the samples did not all lie in 0 .. 255
};
EightBitMapping floatToEightBit(const float* in, unsigned n, unsigned char* out);

// Why writing a PNG failed; the legacy writer prints its old message by the reason.
enum class PngWriteFailure { none, unwritable_kind, no_pixels, cannot_open, encoder, output };

// Writes image as encodePng encodes it; error holds the one-line message on failure.
PngWriteFailure writePng(const ImageContent& image, const char* path, std::string& error);

}  // namespace regdesc::codec
