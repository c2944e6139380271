// Tests of readImageFile on JPEG, TIFF, 16-bit and ASCII images, and of the PNG
// encoder. Every fixture is written here through libjpeg, libtiff and libpng, or from
// literal bytes; each twin (a PNG of the same samples) must read back the same planes.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/image/image_file_test_util.h>
#include <regdesc/image/image_files.h>

namespace regdesc {
namespace {

using test::Bytes;
using test::isEmpty;
using test::plane;
using test::readFile;
using test::tempPath;
using test::writeFile;

// Samples of a test image: channels per pixel (1 grey, 3 RGB, 4 RGBA), row by row.
struct Samples {
  unsigned width = 0, height = 0, channels = 1;
  std::vector<std::uint16_t> values;  // 8- or 16-bit values
  std::uint16_t at(unsigned r, unsigned c, unsigned k) const {
    return values[(static_cast<std::size_t>(r) * width + c) * channels + k];
  }
};

Samples makeSamples(unsigned width, unsigned height, unsigned channels,
                    const std::function<std::uint16_t(unsigned r, unsigned c, unsigned k)>& value) {
  Samples s{width, height, channels, {}};
  for (unsigned r = 0; r < height; ++r)
    for (unsigned c = 0; c < width; ++c)
      for (unsigned k = 0; k < channels; ++k) s.values.push_back(value(r, c, k));
  return s;
}

// A fixed pseudo-random 8-bit pattern.
std::uint16_t noise(unsigned r, unsigned c, unsigned k) {
  unsigned v = (r * 73856093u) ^ (c * 19349663u) ^ (k * 83492791u);
  v = v * 1103515245u + 12345u;
  return static_cast<std::uint16_t>((v >> 16) & 0xff);
}

// A smooth image: slow ramps in every channel, what a lossy codec keeps well (values
// stay within 0 .. 255 up to 64 x 64 pixels).
std::uint16_t smooth(unsigned r, unsigned c, unsigned k) {
  return static_cast<std::uint16_t>(20 + r + c + 40 * k);
}

// Writes samples (8 or 16 bits) as a PNG through libpng; channels 1, 2, 3 or 4.
void writePngTwin(const std::string& path, const Samples& s, int bitDepth) {
  test::PngFixture f;
  f.width = s.width;
  f.height = s.height;
  f.bitDepth = bitDepth;
  const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                       PNG_COLOR_TYPE_RGBA};
  f.colorType = types[s.channels];
  for (unsigned r = 0; r < s.height; ++r) {
    Bytes row;
    for (unsigned c = 0; c < s.width; ++c) {
      for (unsigned k = 0; k < s.channels; ++k) {
        const std::uint16_t v = s.at(r, c, k);
        if (bitDepth == 16) row.push_back(static_cast<unsigned char>(v >> 8));
        row.push_back(static_cast<unsigned char>(v & 0xff));
      }
    }
    f.rows.push_back(row);
  }
  ASSERT_TRUE(test::writeFixturePng(path, f));
}

// The planes of an image: one for grey, three for colour.
std::vector<Bytes> planesOf(const ImageContent& image) {
  if (image.bufferType == BUF_UCHAR) return {plane(image.ucharGray, image.height, image.width)};
  if (image.bufferType == BUF_3UCHAR) {
    return {plane(image.ucharRed, image.height, image.width),
            plane(image.ucharGreen, image.height, image.width),
            plane(image.ucharBlue, image.height, image.width)};
  }
  return {};
}

// Reads path, expecting success.
std::vector<Bytes> readPlanes(const std::string& path, unsigned* width = nullptr,
                              unsigned* height = nullptr) {
  ImageContent image;
  std::string error;
  EXPECT_TRUE(readImageFile(path.c_str(), image, error)) << error;
  if (width != nullptr) *width = image.width;
  if (height != nullptr) *height = image.height;
  return planesOf(image);
}

// ------------------------------------------------------------------------------------
// JPEG fixtures through libjpeg.

// Encodes 8-bit samples (1 or 3 channels, or 4 as CMYK) as a baseline JPEG.
std::string encodeJpeg(const Samples& s, int quality, bool progressive = false) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = s.width;
  cinfo.image_height = s.height;
  cinfo.input_components = static_cast<int>(s.channels);
  cinfo.in_color_space = s.channels == 1 ? JCS_GRAYSCALE : s.channels == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(s.width) * s.channels);
  for (unsigned r = 0; r < s.height; ++r) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      row[i] = static_cast<unsigned char>(s.values[r * row.size() + i]);
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// libjpeg's own decode of a JPEG held in memory, as planes (grey, or red green blue).
std::vector<Bytes> decodeJpegReference(const std::string& bytes) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const unsigned channels = static_cast<unsigned>(cinfo.output_components);
  std::vector<Bytes> planes(channels);
  std::vector<unsigned char> row(static_cast<std::size_t>(cinfo.output_width) * channels);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW pointer = row.data();
    jpeg_read_scanlines(&cinfo, &pointer, 1);
    for (std::size_t i = 0; i < row.size(); ++i) planes[i % channels].push_back(row[i]);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return planes;
}

// Our reader gives exactly the samples libjpeg itself decodes from the same file, grey
// and colour, baseline and progressive, also for sizes that are no multiple of the
// 8 x 8 or 16 x 16 blocks.
TEST(ReadImageFile, JpegGivesLibjpegsOwnDecode) {
  struct Case {
    const char* name;
    Samples samples;
    bool progressive;
  };
  const Case cases[] = {
      {"grey", makeSamples(37, 23, 1, noise), false},
      {"colour", makeSamples(41, 19, 3, noise), false},
      {"colour_progressive", makeSamples(33, 40, 3, noise), true},
      {"one_pixel", makeSamples(1, 1, 3, noise), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = encodeJpeg(c.samples, 90, c.progressive);
    const std::string path = tempPath(std::string(c.name) + ".jpg");
    writeFile(path, bytes);
    unsigned width = 0, height = 0;
    EXPECT_EQ(readPlanes(path, &width, &height), decodeJpegReference(bytes));
    EXPECT_EQ(width, c.samples.width);
    EXPECT_EQ(height, c.samples.height);
    std::filesystem::remove(path);
  }
}

// Against the source samples: a smooth image at quality 100 comes back within 1 grey
// level (grey; measured 0), within 2 per channel (colour, whose chroma is subsampled
// 2 x 2; measured 1).
TEST(ReadImageFile, JpegOfASmoothImageStaysCloseToItsPngTwin) {
  for (const unsigned channels : {1u, 3u}) {
    SCOPED_TRACE(channels);
    const Samples source = makeSamples(64, 48, channels, smooth);
    const std::string jpeg = tempPath("smooth.jpg");
    const std::string png = tempPath("smooth.png");
    writeFile(jpeg, encodeJpeg(source, 100));
    writePngTwin(png, source, 8);
    const std::vector<Bytes> fromJpeg = readPlanes(jpeg);
    const std::vector<Bytes> fromPng = readPlanes(png);
    ASSERT_EQ(fromJpeg.size(), channels);
    ASSERT_EQ(fromPng.size(), channels);
    int largest = 0;
    for (unsigned k = 0; k < channels; ++k) {
      ASSERT_EQ(fromJpeg[k].size(), fromPng[k].size());
      for (std::size_t i = 0; i < fromPng[k].size(); ++i) {
        largest = std::max(largest, std::abs(fromJpeg[k][i] - fromPng[k][i]));
      }
    }
    EXPECT_LE(largest, channels == 1 ? 1 : 2);
    std::filesystem::remove(jpeg);
    std::filesystem::remove(png);
  }
}

TEST(ReadImageFile, CmykJpegIsRefused) {
  const std::string path = tempPath("cmyk.jpg");
  writeFile(path, encodeJpeg(makeSamples(8, 8, 4, noise), 90));
  ImageContent image;
  std::string error;
  EXPECT_FALSE(readImageFile(path.c_str(), image, error));
  EXPECT_EQ(error, "unsupported JPEG colour space (CMYK): " + path);
  EXPECT_TRUE(isEmpty(image));
  std::filesystem::remove(path);
}

// ------------------------------------------------------------------------------------
// TIFF fixtures through libtiff.

struct TiffOptions {
  int bitsPerSample = 8;
  bool minIsWhite = false;
  bool separatePlanes = false;
  unsigned tileSide = 0;  // 0: strips
  unsigned rowsPerStrip = 5;
  int compression = COMPRESSION_NONE;
  bool secondPage = false;  // a second, different page after the first
};

bool writeTiffPage(TIFF* tif, const Samples& s, const TiffOptions& o, bool invert) {
  const bool colour = s.channels >= 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, o.bitsPerSample);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.channels);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               colour ? PHOTOMETRIC_RGB : (o.minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, o.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, o.compression);
  if (s.channels == 2 || s.channels == 4) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  const std::size_t bytes = o.bitsPerSample / 8;
  // The value stored for sample k of pixel (r, c); min-is-white stores the inverse.
  const auto stored = [&](unsigned r, unsigned c, unsigned k) -> std::uint16_t {
    const std::uint16_t top = o.bitsPerSample == 16 ? 65535 : 255;
    const std::uint16_t v = s.at(r, c, k);
    return invert ? static_cast<std::uint16_t>(top - v) : v;
  };
  const auto put = [&](unsigned char* at, std::uint16_t v) {
    if (bytes == 1) *at = static_cast<unsigned char>(v);
    else std::memcpy(at, &v, 2);  // native order, as libtiff expects
  };
  const unsigned planeCount = o.separatePlanes ? s.channels : 1;
  const unsigned perPixel = o.separatePlanes ? 1 : s.channels;
  if (o.tileSide > 0) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, o.tileSide);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, o.tileSide);
    std::vector<unsigned char> tile(static_cast<std::size_t>(o.tileSide) * o.tileSide * perPixel * bytes);
    for (unsigned p = 0; p < planeCount; ++p) {
      for (unsigned y0 = 0; y0 < s.height; y0 += o.tileSide) {
        for (unsigned x0 = 0; x0 < s.width; x0 += o.tileSide) {
          std::fill(tile.begin(), tile.end(), 0);
          for (unsigned r = y0; r < std::min(y0 + o.tileSide, s.height); ++r)
            for (unsigned c = x0; c < std::min(x0 + o.tileSide, s.width); ++c)
              for (unsigned k = 0; k < perPixel; ++k)
                put(&tile[(((r - y0) * o.tileSide + (c - x0)) * perPixel + k) * bytes],
                    stored(r, c, o.separatePlanes ? p : k));
          if (TIFFWriteTile(tif, tile.data(), x0, y0, 0, static_cast<std::uint16_t>(p)) < 0) return false;
        }
      }
    }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, o.rowsPerStrip);
    std::vector<unsigned char> row(static_cast<std::size_t>(s.width) * perPixel * bytes);
    for (unsigned p = 0; p < planeCount; ++p) {
      for (unsigned r = 0; r < s.height; ++r) {
        for (unsigned c = 0; c < s.width; ++c)
          for (unsigned k = 0; k < perPixel; ++k)
            put(&row[(c * perPixel + k) * bytes], stored(r, c, o.separatePlanes ? p : k));
        if (TIFFWriteScanline(tif, row.data(), r, static_cast<std::uint16_t>(p)) < 0) return false;
      }
    }
  }
  return TIFFWriteDirectory(tif) == 1;
}

void writeTiff(const std::string& path, const Samples& s, const TiffOptions& o) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  bool ok = writeTiffPage(tif, s, o, o.minIsWhite);
  if (o.secondPage) {
    const Samples other = makeSamples(s.width + 3, s.height, s.channels, smooth);
    ok = ok && writeTiffPage(tif, other, o, o.minIsWhite);
  }
  TIFFClose(tif);
  ASSERT_TRUE(ok);
}

// Every layout the reader takes decodes to the planes of a PNG of the same samples:
// 8 and 16 bits, grey and RGB, alpha dropped, strips and tiles (with partial tiles at
// the right and bottom), separate planes, compression, min-is-white, first page only.
TEST(ReadImageFile, TiffMatchesItsPngTwin) {
  const auto sixteen = [](unsigned r, unsigned c, unsigned k) {
    return static_cast<std::uint16_t>((noise(r, c, k) << 8) | noise(c, r, k + 7));
  };
  struct Case {
    const char* name;
    Samples samples;
    TiffOptions options;
  };
  std::vector<Case> cases;
  cases.push_back({"grey8", makeSamples(37, 23, 1, noise), {}});
  cases.push_back({"rgb8", makeSamples(37, 23, 3, noise), {}});
  cases.push_back({"grey16", makeSamples(21, 17, 1, sixteen), {.bitsPerSample = 16}});
  cases.push_back({"rgb16", makeSamples(21, 17, 3, sixteen), {.bitsPerSample = 16}});
  cases.push_back({"rgba8", makeSamples(19, 11, 4, noise), {}});
  cases.push_back({"grey_alpha16", makeSamples(19, 11, 2, sixteen), {.bitsPerSample = 16}});
  cases.push_back({"separate_planes", makeSamples(37, 23, 3, noise), {.separatePlanes = true}});
  cases.push_back({"tiled", makeSamples(37, 23, 3, noise), {.tileSide = 16}});
  cases.push_back({"tiled_separate16", makeSamples(40, 33, 3, sixteen),
                   {.bitsPerSample = 16, .separatePlanes = true, .tileSide = 16}});
  cases.push_back({"deflate", makeSamples(37, 23, 3, smooth), {.compression = COMPRESSION_ADOBE_DEFLATE}});
  cases.push_back({"lzw_grey", makeSamples(37, 23, 1, smooth), {.compression = COMPRESSION_LZW}});
  cases.push_back({"packbits_one_strip", makeSamples(37, 23, 1, noise),
                   {.rowsPerStrip = 1000, .compression = COMPRESSION_PACKBITS}});
  cases.push_back({"min_is_white", makeSamples(37, 23, 1, noise), {.minIsWhite = true}});
  cases.push_back({"min_is_white16", makeSamples(21, 17, 1, sixteen), {.bitsPerSample = 16, .minIsWhite = true}});
  cases.push_back({"two_pages", makeSamples(37, 23, 3, noise), {.secondPage = true}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tiff = tempPath(std::string(c.name) + ".tif");
    const std::string png = tempPath(std::string(c.name) + ".png");
    writeTiff(tiff, c.samples, c.options);
    writePngTwin(png, c.samples, c.options.bitsPerSample);
    ImageContent fromTiff;
    std::string error;
    ASSERT_TRUE(readImageFile(tiff.c_str(), fromTiff, error)) << error;
    EXPECT_EQ(fromTiff.width, c.samples.width);
    EXPECT_EQ(fromTiff.height, c.samples.height);
    EXPECT_EQ(fromTiff.bufferType, c.samples.channels >= 3 ? BUF_3UCHAR : BUF_UCHAR);
    EXPECT_EQ(planesOf(fromTiff), readPlanes(png));
    std::filesystem::remove(tiff);
    std::filesystem::remove(png);
  }
}

// A JPEG-coded YCbCr TIFF (what scanners write) is read as RGB: a smooth image comes
// back within 3 levels per channel of its source (chroma subsampled 2 x 2).
TEST(ReadImageFile, JpegCodedYCbCrTiffIsReadAsRgb) {
  if (TIFFIsCODECConfigured(COMPRESSION_JPEG) == 0) GTEST_SKIP() << "libtiff without JPEG";
  const Samples source = makeSamples(48, 32, 3, smooth);
  const std::string path = tempPath("ycbcr.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, source.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, source.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
  TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);  // the codec takes RGB rows
  TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<unsigned char> row(source.width * 3);
  for (unsigned r = 0; r < source.height; ++r) {
    for (unsigned i = 0; i < row.size(); ++i) row[i] = static_cast<unsigned char>(source.values[r * row.size() + i]);
    ASSERT_GE(TIFFWriteScanline(tif, row.data(), r, 0), 0);
  }
  TIFFClose(tif);
  const std::vector<Bytes> planes = readPlanes(path);
  ASSERT_EQ(planes.size(), 3u);
  int largest = 0;
  for (unsigned k = 0; k < 3; ++k) {
    ASSERT_EQ(planes[k].size(), static_cast<std::size_t>(source.width) * source.height);
    for (std::size_t i = 0; i < planes[k].size(); ++i) {
      largest = std::max(largest, std::abs(planes[k][i] - static_cast<int>(source.values[i * 3 + k])));
    }
  }
  EXPECT_LE(largest, 3);
  std::filesystem::remove(path);
}

TEST(ReadImageFile, UnsupportedTiffLayoutsAreRefused) {
  const std::string path = tempPath("float.tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  const float row[] = {0.25f, 0.5f};
  TIFFWriteScanline(tif, const_cast<float*>(row), 0, 0);
  TIFFClose(tif);
  ImageContent image;
  std::string error;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(readImageFile(path.c_str(), image, error));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(error, "unsupported TIFF image (photometric 1, 32 bits, 1 samples per pixel, format 3): " + path);
  std::filesystem::remove(path);
}

// ------------------------------------------------------------------------------------
// 16-bit samples and ASCII netpbm

// Big-endian 16-bit raster bytes of samples.
std::string bigEndian(const Samples& s) {
  std::string bytes;
  for (const std::uint16_t v : s.values) {
    bytes.push_back(static_cast<char>(v >> 8));
    bytes.push_back(static_cast<char>(v & 0xff));
  }
  return bytes;
}

std::string asciiRaster(const Samples& s) {
  std::string text;
  for (std::size_t i = 0; i < s.values.size(); ++i) {
    text += std::to_string(s.values[i]);
    text += (i + 1) % 17 == 0 ? "\n" : " ";
  }
  return text;
}

// Every 16-bit value 0 .. 65535, in every format that holds it, becomes round(v / 257)
// (no ties occur): binary and ASCII PGM, PNG and TIFF.
TEST(ReadImageFile, SixteenBitSamplesBecomeRoundedEightBit) {
  const Samples all = makeSamples(256, 256, 1, [](unsigned r, unsigned c, unsigned) {
    return static_cast<std::uint16_t>(r * 256 + c);
  });
  Bytes expected;
  for (const std::uint16_t v : all.values) {
    expected.push_back(static_cast<unsigned char>(std::lround(v / 257.0)));
  }
  ASSERT_EQ(expected[128], 0);
  ASSERT_EQ(expected[129], 1);
  ASSERT_EQ(expected[65535], 255);
  const std::string pgm = tempPath("all.pgm");
  const std::string ascii = tempPath("all_ascii.pgm");
  const std::string png = tempPath("all.png");
  const std::string tiff = tempPath("all.tif");
  writeFile(pgm, "P5\n256 256\n65535\n" + bigEndian(all));
  writeFile(ascii, "P2\n256 256\n65535\n" + asciiRaster(all));
  writePngTwin(png, all, 16);
  writeTiff(tiff, all, {.bitsPerSample = 16});
  for (const std::string& path : {pgm, ascii, png, tiff}) {
    SCOPED_TRACE(path);
    const std::vector<Bytes> planes = readPlanes(path);
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_EQ(planes[0], expected);
    std::filesystem::remove(path);
  }
}

// Another maxval above 255 scales to it: with maxval 1000, 500 -> 127.5 -> 128 (halves
// up), 999 -> 254.7 -> 255, and a sample above maxval (binary) saturates at 255.
TEST(ReadImageFile, DeepNetpbmScalesByItsMaxval) {
  const std::string pgm = tempPath("maxval1000.pgm");
  const std::string ppm = tempPath("maxval1000.ppm");
  const std::string ascii = tempPath("maxval1000_ascii.ppm");
  writeFile(pgm, std::string("P5 4 1 1000\n") + std::string("\x00\x00\x01\xf4\x03\xe7\xff\xff", 8));
  writeFile(ppm, std::string("P6 1 1 1000\n") + std::string("\x00\x04\x01\xf4\x03\xe8", 6));
  writeFile(ascii, "P3 1 1 1000\n4 500 1000\n");
  EXPECT_EQ(readPlanes(pgm), (std::vector<Bytes>{{0, 128, 255, 255}}));
  EXPECT_EQ(readPlanes(ppm), (std::vector<Bytes>{{1}, {128}, {255}}));
  EXPECT_EQ(readPlanes(ascii), (std::vector<Bytes>{{1}, {128}, {255}}));
  for (const std::string& path : {pgm, ppm, ascii}) std::filesystem::remove(path);
}

// ASCII files read like their binary twins: comments anywhere in the header, any
// white space between samples; with maxval up to 255 the values are the samples.
TEST(ReadImageFile, AsciiNetpbmMatchesItsBinaryTwin) {
  const Samples grey = makeSamples(13, 7, 1, noise);
  const Samples colour = makeSamples(5, 9, 3, noise);
  std::string greyBinary, colourBinary;
  for (const std::uint16_t v : grey.values) greyBinary.push_back(static_cast<char>(v));
  for (const std::uint16_t v : colour.values) colourBinary.push_back(static_cast<char>(v));
  struct Case {
    const char* name;
    std::string ascii;
    std::string binary;
  };
  const Case cases[] = {
      {"grey", "P2\n# made in the test\n13 # width\n# height next\n7\n255\n" + asciiRaster(grey),
       "P5\n13 7\n255\n" + greyBinary},
      {"colour", "P3 5\t9\r\n255\n" + asciiRaster(colour), "P6\n5 9\n255\n" + colourBinary},
      {"maxval_kept", "P2 13 7 255\n" + asciiRaster(grey) + "\n\n", "P5\n13 7\n200\n" + greyBinary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ascii = tempPath(std::string(c.name) + "_ascii.pnm");
    const std::string binary = tempPath(std::string(c.name) + "_binary.pnm");
    writeFile(ascii, c.ascii);
    writeFile(binary, c.binary);
    EXPECT_EQ(readPlanes(ascii), readPlanes(binary));
    std::filesystem::remove(ascii);
    std::filesystem::remove(binary);
  }
}

// An RGBA PNG reads as its RGB twin, a grey+alpha PNG as its grey twin.
TEST(ReadImageFile, AlphaIsDroppedFromPng) {
  const Samples rgba = makeSamples(23, 17, 4, noise);
  const Samples rgb = makeSamples(23, 17, 3, noise);
  const Samples greyAlpha = makeSamples(23, 17, 2, [](unsigned r, unsigned c, unsigned k) {
    return noise(r, c, k == 0 ? 0 : 5);
  });
  const Samples grey = makeSamples(23, 17, 1, noise);
  const std::string paths[] = {tempPath("rgba.png"), tempPath("rgb.png"), tempPath("ga.png"),
                               tempPath("g.png")};
  writePngTwin(paths[0], rgba, 8);
  writePngTwin(paths[1], rgb, 8);
  writePngTwin(paths[2], greyAlpha, 8);
  writePngTwin(paths[3], grey, 8);
  EXPECT_EQ(readPlanes(paths[0]), readPlanes(paths[1]));
  EXPECT_EQ(readPlanes(paths[2]), readPlanes(paths[3]));
  for (const std::string& path : paths) std::filesystem::remove(path);
}

// ------------------------------------------------------------------------------------
// Damaged files, limits and the contract of readImageFile

// A valid file of every format, for cutting and spoiling.
struct FormatSample {
  const char* name;
  std::string bytes;
};

std::vector<FormatSample> validFiles() {
  const Samples colour = makeSamples(48, 40, 3, noise);
  const Samples grey16 = makeSamples(48, 40, 1, [](unsigned r, unsigned c, unsigned) {
    return static_cast<std::uint16_t>(r * 1000 + c * 7);
  });
  std::vector<FormatSample> files;
  files.push_back({"jpeg", encodeJpeg(colour, 85)});
  files.push_back({"jpeg_progressive", encodeJpeg(colour, 85, true)});
  const std::string tiffPath = tempPath("valid.tif");
  writeTiff(tiffPath, colour, {.compression = COMPRESSION_ADOBE_DEFLATE});
  files.push_back({"tiff_deflate", readFile(tiffPath)});
  writeTiff(tiffPath, colour, {.tileSide = 16});
  files.push_back({"tiff_tiled", readFile(tiffPath)});
  std::filesystem::remove(tiffPath);
  const std::string pngPath = tempPath("valid.png");
  writePngTwin(pngPath, colour, 8);
  files.push_back({"png", readFile(pngPath)});
  std::filesystem::remove(pngPath);
  files.push_back({"pgm16", "P5\n48 40\n65535\n" + bigEndian(grey16)});
  files.push_back({"ascii_pgm", "P2\n48 40\n65535\n" + asciiRaster(grey16)});
  return files;
}

// A file cut anywhere gives false, one line naming the file, nothing on the console,
// and leaves the image as it was. (Where a cut leaves a complete image behind, as
// after the last byte of the raster, the read may succeed: only the cuts inside the
// data are checked.)
TEST(ReadImageFile, TruncatedFilesGiveFalseAndOneLine) {
  for (const FormatSample& sample : validFiles()) {
    SCOPED_TRACE(sample.name);
    const std::size_t size = sample.bytes.size();
    for (const std::size_t keep : {std::size_t{4}, std::size_t{9}, std::size_t{30}, size / 3, size / 2,
                                   size - size / 5}) {
      SCOPED_TRACE(keep);
      const std::string path = tempPath(std::string(sample.name) + "_cut");
      writeFile(path, sample.bytes.substr(0, keep));
      ImageContent image(2, 3, "uchar", 77.0f);
      std::string error;
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const bool ok = readImageFile(path.c_str(), image, error);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      EXPECT_FALSE(ok);
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
      EXPECT_NE(error.find(path), std::string::npos) << error;
      ASSERT_EQ(image.bufferType, BUF_UCHAR);
      EXPECT_EQ(image.width, 3u);
      EXPECT_EQ(image.ucharGray[1][2], 77);
      std::filesystem::remove(path);
    }
  }
}

// Spoiled bytes inside the data never crash the readers or reach the console; when a
// read fails it says so in one line. (Damage inside compressed data may decode to
// other samples without any sign; those reads succeed.)
TEST(ReadImageFile, CorruptFilesNeverCrashOrPrint) {
  for (const FormatSample& sample : validFiles()) {
    SCOPED_TRACE(sample.name);
    for (unsigned trial = 0; trial < 24; ++trial) {
      std::string bytes = sample.bytes;
      unsigned state = 977u * (trial + 1);
      for (int k = 0; k < 8; ++k) {
        state = state * 1103515245u + 12345u;
        const std::size_t at = 4 + (state >> 8) % (bytes.size() - 4);
        bytes[at] = static_cast<char>(bytes[at] ^ (1 + (state >> 24) % 255));
      }
      const std::string path = tempPath(std::string(sample.name) + "_spoiled");
      writeFile(path, bytes);
      ImageContent image;
      std::string error;
      testing::internal::CaptureStdout();
      testing::internal::CaptureStderr();
      const bool ok = readImageFile(path.c_str(), image, error);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      if (ok) {
        EXPECT_GT(image.size, 0u);
        EXPECT_EQ(image.size, image.width * image.height);
      } else {
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_TRUE(isEmpty(image));
      }
      std::filesystem::remove(path);
    }
  }
}

// Rewrites the width and height of the first JPEG frame header (SOF0 or SOF2).
std::string withJpegSize(std::string jpeg, unsigned width, unsigned height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (static_cast<unsigned char>(jpeg[i]) == 0xFF &&
        (static_cast<unsigned char>(jpeg[i + 1]) == 0xC0 || static_cast<unsigned char>(jpeg[i + 1]) == 0xC2)) {
      jpeg[i + 5] = static_cast<char>(height >> 8);
      jpeg[i + 6] = static_cast<char>(height & 0xff);
      jpeg[i + 7] = static_cast<char>(width >> 8);
      jpeg[i + 8] = static_cast<char>(width & 0xff);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Rewrites the ImageWidth and ImageLength entries of the first directory of a
// little-endian TIFF to LONG values.
std::string withTiffSize(std::string tiff, std::uint32_t width, std::uint32_t height) {
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(tiff[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(tiff[at + 1])) << 8;
  };
  const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) tiff[at + k] = static_cast<char>((v >> (8 * k)) & 0xff);
  };
  EXPECT_EQ(tiff.substr(0, 2), "II");
  const std::size_t directory = u16(4) | static_cast<std::size_t>(u16(6)) << 16;
  const unsigned entries = u16(directory);
  for (unsigned e = 0; e < entries; ++e) {
    const std::size_t entry = directory + 2 + 12 * e;
    const unsigned tag = u16(entry);
    if (tag != TIFFTAG_IMAGEWIDTH && tag != TIFFTAG_IMAGELENGTH) continue;
    put(entry + 2, TIFF_LONG, 2);
    put(entry + 4, 1, 4);
    put(entry + 8, tag == TIFFTAG_IMAGEWIDTH ? width : height, 4);
  }
  return tiff;
}

// Each format is refused from its header when it has more pixels than the limit: the
// limit itself is accepted, one pixel more is not, and a header that claims 40000 x
// 50000 pixels in a file of a few hundred bytes is refused at once (allocating its
// planes would take 6 GB).
TEST(ReadImageFile, PixelLimitRefusesFromTheHeader) {
  const Samples colour = makeSamples(30, 20, 3, noise);
  const std::string jpeg = encodeJpeg(colour, 80);
  const std::string tiffPath = tempPath("limit.tif");
  writeTiff(tiffPath, colour, {});
  const std::string tiff = readFile(tiffPath);
  std::filesystem::remove(tiffPath);
  std::string ascii = "P3 30 20 255\n";
  for (const std::uint16_t v : colour.values) ascii += std::to_string(v) + " ";
  struct Case {
    const char* name;
    std::string bytes;
    std::string huge;
  };
  const Case cases[] = {
      {"jpeg", jpeg, withJpegSize(jpeg, 40000, 50000)},
      {"tiff", tiff, withTiffSize(tiff, 40000, 50000)},
      {"ascii", ascii, "P3 40000 50000 255\n1 2 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(c.name);
    writeFile(path, c.bytes);
    ImageContent image;
    std::string error;
    EXPECT_FALSE(readImageFile(path.c_str(), image, error, 599));
    EXPECT_EQ(error, "image too large: 30 x 20 pixels, limit 599: " + path);
    EXPECT_TRUE(isEmpty(image));
    EXPECT_TRUE(readImageFile(path.c_str(), image, error, 600)) << error;
    EXPECT_EQ(image.size, 600u);

    writeFile(path, c.huge);
    ImageContent refused;
    EXPECT_FALSE(readImageFile(path.c_str(), refused, error));
    EXPECT_EQ(error, "image too large: 40000 x 50000 pixels, limit 268435456: " + path);
    EXPECT_TRUE(isEmpty(refused));
    std::filesystem::remove(path);
  }
}

// Success replaces the image (its old planes released); failure leaves it untouched.
// Files that cannot be opened or are of no known format are named.
TEST(ReadImageFile, ReplacesTheImageOnlyOnSuccess) {
  const std::string good = tempPath("good.pgm");
  const std::string text = tempPath("text.txt");
  const std::string missing = tempPath("missing.png");
  writeFile(good, "P5 2 1 255\n\x05\x06");
  writeFile(text, "hello, world\n");
  ImageContent image(4, 4, "float", 1.5f);
  std::string error;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(readImageFile(missing.c_str(), image, error));
  EXPECT_EQ(error, "cannot open image file: " + missing);
  EXPECT_FALSE(readImageFile(text.c_str(), image, error));
  EXPECT_EQ(error, "unknown image format: " + text);
  EXPECT_FALSE(readImageFile(testing::TempDir().c_str(), image, error));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(image.bufferType, BUF_FLOAT);
  EXPECT_EQ(image.floatGray[3][3], 1.5f);
  ASSERT_TRUE(readImageFile(good.c_str(), image, error));
  ASSERT_EQ(image.bufferType, BUF_UCHAR);
  EXPECT_EQ(image.floatGray, nullptr);
  EXPECT_EQ(plane(image.ucharGray, 1, 2), (Bytes{5, 6}));
  std::filesystem::remove(good);
  std::filesystem::remove(text);
}

// The constructor reads the new formats too and prints the reader's line on failure.
TEST(ImageContentFile, ConstructorReadsEveryFormatAndPrintsFailures) {
  const std::string jpeg = tempPath("photo.jpg");
  const Samples grey = makeSamples(9, 4, 1, noise);
  const std::string bytes = encodeJpeg(grey, 95);
  writeFile(jpeg, bytes);
  {
    ImageContent image(jpeg.c_str());
    ASSERT_EQ(image.bufferType, BUF_UCHAR);
    EXPECT_EQ(std::vector<Bytes>{plane(image.ucharGray, 4, 9)}, decodeJpegReference(bytes));
  }
  writeFile(jpeg, bytes.substr(0, bytes.size() / 2));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ImageContent cut(jpeg.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "jpeg read error: Premature end of JPEG file: " + jpeg + "\n");
  EXPECT_TRUE(isEmpty(cut));
  std::filesystem::remove(jpeg);
}

// ------------------------------------------------------------------------------------
// encodePng and writePngFile

// Grey, colour and float images encode to PNGs that read back as the samples (a float
// image through the 8-bit mapping of float2char), without changing the image or
// printing anything.
TEST(EncodePng, RoundTripsEveryWritableKind) {
  ImageContent grey(3, 5, "uchar");
  for (unsigned i = 0; i < grey.size; ++i) grey.ucharGray[0][i] = static_cast<unsigned char>(i * 17);
  ImageContent colour(2, 2, "3uchar");
  for (unsigned i = 0; i < colour.size; ++i) {
    colour.ucharRed[0][i] = static_cast<unsigned char>(i);
    colour.ucharGreen[0][i] = static_cast<unsigned char>(100 + i);
    colour.ucharBlue[0][i] = static_cast<unsigned char>(250 + i);
  }
  ImageContent inRange(1, 3, "float");
  inRange.floatGray[0][0] = 0.5f;
  inRange.floatGray[0][1] = 200.99f;
  inRange.floatGray[0][2] = 255.0f;
  ImageContent stretched(1, 3, "float");
  stretched.floatGray[0][0] = -10.0f;
  stretched.floatGray[0][1] = 0.0f;
  stretched.floatGray[0][2] = 245.0f;
  struct Case {
    const char* name;
    ImageContent* image;
    std::vector<Bytes> expected;
  };
  const Case cases[] = {
      {"grey", &grey, {plane(grey.ucharGray, 3, 5)}},
      {"colour", &colour, {{0, 1, 2, 3}, {100, 101, 102, 103}, {250, 251, 252, 253}}},
      {"float_in_range", &inRange, {{0, 200, 255}}},
      {"float_stretched", &stretched, {{0, 10, 255}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned kind = c.image->bufferType;
    std::string bytes, error;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(encodePng(*c.image, bytes, error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(c.image->bufferType, kind);
    const std::string path = tempPath(std::string(c.name) + ".png");
    writeFile(path, bytes);
    EXPECT_EQ(readPlanes(path), c.expected);
    ASSERT_TRUE(writePngFile(*c.image, path.c_str(), error)) << error;
    EXPECT_EQ(readFile(path), bytes);
    std::filesystem::remove(path);
  }
}

TEST(EncodePng, UnwritableImagesAndFilesAreNamed) {
  std::string bytes, error;
  ImageContent colourFloat(2, 2, "3float");
  EXPECT_FALSE(encodePng(colourFloat, bytes, error));
  EXPECT_EQ(error, "cannot write an image of buffer type 8");
  ImageContent empty;
  EXPECT_FALSE(encodePng(empty, bytes, error));
  EXPECT_EQ(error, "cannot write an image of buffer type 0");
  ImageContent noPixels(0, 4, "uchar");
  EXPECT_FALSE(encodePng(noPixels, bytes, error));
  EXPECT_EQ(error, "cannot write an image of 4 x 0 pixels");

  ImageContent grey(2, 2, "uchar", 9.0f);
  const std::string folder = tempPath("no_such_folder") + "/out.png";
  EXPECT_FALSE(writePngFile(grey, folder.c_str(), error));
  EXPECT_EQ(error, "cannot open for writing: " + folder);
  EXPECT_FALSE(writePngFile(colourFloat, folder.c_str(), error));
  EXPECT_EQ(error, "cannot write an image of buffer type 8: " + folder);
  if (std::filesystem::exists("/dev/full")) {
    ImageContent noisy(100, 100, "uchar");
    for (unsigned i = 0; i < noisy.size; ++i) noisy.ucharGray[0][i] = static_cast<unsigned char>(noise(i, i / 7, 0));
    EXPECT_FALSE(writePngFile(noisy, "/dev/full", error));
    EXPECT_EQ(error, "write error: /dev/full");
  }
}

// writeNetpbmFile writes the header of the printing writers and the samples, which
// read back as they were; failures name the file.
TEST(WriteNetpbmFile, WritesPgmAndPpmAndNamesFailures) {
  ImageContent grey(2, 3, "float");
  const float samples[] = {0.0f, 1.9f, 100.5f, 200.99f, 254.0f, 255.0f};
  for (unsigned i = 0; i < 6; ++i) grey.floatGray[0][i] = samples[i];
  ImageContent colour(1, 2, "3uchar");
  const unsigned char red[] = {10, 40}, green[] = {20, 50}, blue[] = {30, 60};
  for (unsigned i = 0; i < 2; ++i) {
    colour.ucharRed[0][i] = red[i];
    colour.ucharGreen[0][i] = green[i];
    colour.ucharBlue[0][i] = blue[i];
  }
  const std::string pgm = tempPath("grey.pgm"), ppm = tempPath("colour.ppm");
  std::string error;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(writeNetpbmFile(grey, pgm.c_str(), "made here", error)) << error;
  ASSERT_TRUE(writeNetpbmFile(colour, ppm.c_str(), "", error)) << error;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(grey.bufferType, BUF_FLOAT);
  EXPECT_EQ(readFile(pgm), std::string("P5\n# made here\n3 2\n255\n") + test::asString({0, 1, 100, 200, 254, 255}));
  EXPECT_EQ(readFile(ppm), std::string("P6\n# \n2 1\n255\n") + test::asString({10, 20, 30, 40, 50, 60}));
  EXPECT_EQ(readPlanes(ppm), (std::vector<Bytes>{{10, 40}, {20, 50}, {30, 60}}));

  const std::string nowhere = tempPath("no_such_folder") + "/out.pgm";
  EXPECT_FALSE(writeNetpbmFile(grey, nowhere.c_str(), "", error));
  EXPECT_EQ(error, "cannot open for writing: " + nowhere);
  ImageContent colourFloat(1, 1, "3float");
  EXPECT_FALSE(writeNetpbmFile(colourFloat, pgm.c_str(), "", error));
  EXPECT_EQ(error, "cannot write an image of buffer type 8: " + pgm);
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_FALSE(writeNetpbmFile(grey, "/dev/full", "", error));
    EXPECT_EQ(error, "write error: /dev/full");
  }
  std::filesystem::remove(pgm);
  std::filesystem::remove(ppm);
}

}  // namespace
}  // namespace regdesc

namespace regdesc {
namespace {

// A TIFF whose decoder message held a line break (found by fuzzing): the error stays one
// line, naming the file.
TEST(ReadImageFile, DecoderMessagesStayOneLine) {
  const std::string path = REGDESC_SOURCE_DIR "/fuzz/corpus/tiff_file_fuzzer/multiline_error.tif";
  ImageContent image;
  std::string error;
  EXPECT_FALSE(readImageFile(path.c_str(), image, error));
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(error.substr(error.size() - path.size()), path);
}

}  // namespace
}  // namespace regdesc
