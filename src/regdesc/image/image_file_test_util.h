// Helpers of the image file tests: temporary paths, whole-file reads and writes, and
// PNG fixtures written through libpng.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <regdesc/image/image_content.h>

namespace regdesc::test {

using Bytes = std::vector<unsigned char>;

// A path under the test temporary folder, unique to this test, process and suffix.
inline std::string tempPath(const std::string& suffix) {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& ch : name) {
    if (ch == '/') ch = '_';
  }
  return testing::TempDir() + "regdesc_" + name + "_" + std::to_string(getpid()) + "_" + suffix;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string asString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

inline Bytes plane(unsigned char* const* rows, unsigned height, unsigned width) {
  return Bytes(rows[0], rows[0] + static_cast<std::size_t>(height) * width);
}

inline bool isEmpty(const ImageContent& image) {
  return image.bufferType == BUF_NONE && image.ucharGray == nullptr && image.ucharRed == nullptr &&
         image.floatGray == nullptr;
}

// What a PNG fixture holds: rows already packed as the bit depth and colour type ask.
struct PngFixture {
  unsigned width = 0;
  unsigned height = 0;
  int colorType = PNG_COLOR_TYPE_GRAY;
  int bitDepth = 8;
  std::vector<Bytes> rows;
  std::vector<png_color> palette;
  Bytes transparency;  // tRNS alpha per palette entry
  bool greyTransparency = false;  // tRNS marking grey sample 0 as transparent
  bool interlaced = false;
};

// Writes fixture as a PNG through libpng; false on a libpng error.
inline bool writeFixturePng(const std::string& path, const PngFixture& fixture) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  for (const Bytes& row : fixture.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, fixture.width, fixture.height, fixture.bitDepth, fixture.colorType,
               fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!fixture.palette.empty()) {
    png_set_PLTE(png, info, fixture.palette.data(), static_cast<int>(fixture.palette.size()));
  }
  if (!fixture.transparency.empty()) {
    png_set_tRNS(png, info, fixture.transparency.data(),
                 static_cast<int>(fixture.transparency.size()), nullptr);
  }
  png_color_16 transparentGrey{};
  if (fixture.greyTransparency) png_set_tRNS(png, info, nullptr, 0, &transparentGrey);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  return true;
}

}  // namespace regdesc::test
