// Image files: PNG (through libpng), binary grey PGM ("P5", also "Pg") and binary
// colour PPM ("P6"), read into and written from ImageContent. The format of an input
// file is decided by its first bytes, never by its name. Bad files give one message
// line and an empty image; nothing is allocated before the file is known to hold it.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace {

constexpr int format_unknown = 0;
constexpr int format_pgm = 1;    // "P5"
constexpr int format_pgm_g = 2;  // "Pg", read as "P5"
constexpr int format_ppm = 3;    // "P6"
constexpr int format_png = 4;

constexpr std::size_t signature_bytes = 4;  // bytes read by verif_format
constexpr int backslash_line_length = 21;   // the rule above "Unable to open "
constexpr long max_netpbm_maxval = 255;     // one byte per sample
constexpr int colour_channels = 3;

// Deflate cannot expand data by more than about 1032:1, so a PNG file of n bytes
// holds at most 1032 n bytes of filtered rows. Checked before any row is allocated.
constexpr std::uint64_t png_max_inflate_ratio = 1032;

// Within the caller's pixel limit; otherwise one line says so. Checked before allocating.
bool withinPixelLimit(std::uint64_t rows, std::uint64_t columns, std::uint64_t maxPixels,
                      const char* path) {
  if (rows * columns <= maxPixels) return true;
  std::cerr << "image too large: " << columns << " x " << rows << " pixels, limit " << maxPixels
            << ": " << path << std::endl;
  return false;
}

// Neither side 0 and the samples of one plane fit the 32-bit `size`.
bool validDimensions(std::uint64_t rows, std::uint64_t columns) {
  constexpr std::uint64_t max_samples = std::numeric_limits<std::uint32_t>::max();
  return rows > 0 && columns > 0 && rows <= max_samples && columns <= max_samples &&
         rows * columns <= max_samples;
}

// ---------------------------------------------------------------------------------
// libpng glue. libpng reports errors by calling the error callback, which must not
// return; it jumps back to the setjmp of the function that drives libpng. Those
// functions keep only trivially destructible locals, and all buffers live in the
// caller, so the jump skips no destructor.

struct PngErrorContext {
  const char* path;
  const char* action;  // "read" or "write"
};

// One line on standard error naming the file, then back to the setjmp point.
void pngError(png_structp png, png_const_charp message) {
  const auto* context = static_cast<const PngErrorContext*>(png_get_error_ptr(png));
  std::fprintf(stderr, "png %s error: %s: %s\n", context->action, message, context->path);
  std::fflush(stderr);
  png_longjmp(png, 1);
}

// libpng's warnings (unknown chunks, profile remarks) do not change the samples; they
// are not shown, so that the tool's console output stays as its users expect.
void pngWarning(png_structp, png_const_charp) {}

// The decoded rows of a PNG: 8-bit samples, 1 (grey) or 3 (red, green, blue) per pixel.
struct PngPixels {
  std::vector<unsigned char> bytes;
  std::vector<png_bytep> rows;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
};

// Reads the PNG behind file (its 4 signature bytes already consumed) into pixels.
// 16-bit samples keep their high byte, grey samples of 1, 2 or 4 bits are scaled to
// 8 bits, palette images become RGB (a tRNS transparency is dropped). Grey+alpha and
// RGBA print the colour-type message and give false, like every libpng error.
bool readPngPixels(std::FILE* file, std::uint64_t fileSize, std::uint64_t maxPixels,
                   const char* path, PngPixels* pixels) {
  PngErrorContext context{path, "read"};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, pngError, pngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_sig_bytes(png, static_cast<int>(signature_bytes));
  // The default limit of one million columns or rows is lifted: the bound on the
  // file size below protects against headers that promise more than the file holds.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  if (colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_RGB) {
    std::cout << "Attention! strange color type " << colorType << std::endl;
  }
  if (!validDimensions(height, width)) {
    std::fprintf(stderr, "invalid image size %u x %u: %s\n", static_cast<unsigned>(width),
                 static_cast<unsigned>(height), path);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!withinPixelLimit(height, width, maxPixels, path)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const std::uint64_t filteredBytes =
      static_cast<std::uint64_t>(height) * (png_get_rowbytes(png, info) + 1);
  if (filteredBytes > fileSize * png_max_inflate_ratio) {
    std::fprintf(stderr, "image file too short for %u x %u: %s\n", static_cast<unsigned>(width),
                 static_cast<unsigned>(height), path);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    png_set_palette_to_rgb(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_strip_alpha(png);
  } else if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if ((channels != 1 && channels != colour_channels) || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  const std::size_t rowBytes = png_get_rowbytes(png, info);
  pixels->bytes.resize(rowBytes * height);
  pixels->rows.resize(height);
  for (png_uint_32 r = 0; r < height; ++r) pixels->rows[r] = pixels->bytes.data() + rowBytes * r;
  png_read_image(png, pixels->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  pixels->width = width;
  pixels->height = height;
  pixels->channels = channels;
  return true;
}

// Writes rows (8-bit, colorType grey or RGB) as a whole PNG to file. False after a
// libpng error, including a failed write or flush; the structures stay for the caller.
bool writePngRows(png_structp png, png_infop info, std::FILE* file, png_uint_32 width,
                  png_uint_32 height, int colorType, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  // libpng's own flush ignores failures; a full disk must not pass for success.
  if (std::fflush(file) != 0 || std::ferror(file) != 0) png_error(png, "Write Error");
  return true;
}

// ---------------------------------------------------------------------------------
// PGM and PPM.

// The raster of a binary PGM or PPM: width * height * channels bytes, row by row.
struct NetpbmRaster {
  std::vector<unsigned char> bytes;
  unsigned width = 0;
  unsigned height = 0;
};

// Decimal value of a header token as strtol reads it; -1 when it is negative.
long tokenValue(const std::string& token) {
  const long value = std::strtol(token.c_str(), nullptr, 10);
  return value < 0 ? -1 : value;
}

// Header: magic, comment lines (only before the width), width, height, maxval, then
// the rest of the maxval's line. The raster must be all there before it is allocated.
bool readNetpbmRaster(const char* path, int channels, std::uint64_t maxPixels,
                      NetpbmRaster* raster) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "Unable to open " << path << std::endl;
    return false;
  }
  std::string magic, widthToken, heightToken, maxvalToken;
  in >> magic >> widthToken;
  while (in && widthToken[0] == '#') {
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    in >> widthToken;
  }
  if (!(in >> heightToken >> maxvalToken)) {
    std::cerr << "truncated image header: " << path << std::endl;
    return false;
  }
  const long columns = tokenValue(widthToken);
  const long rows = tokenValue(heightToken);
  if (columns < 0 || rows < 0 || !validDimensions(rows, columns)) {
    std::cerr << "invalid image size " << widthToken << " x " << heightToken << ": " << path
              << std::endl;
    return false;
  }
  if (!withinPixelLimit(rows, columns, maxPixels, path)) return false;
  const long maxval = tokenValue(maxvalToken);
  if (maxval < 1 || maxval > max_netpbm_maxval) {
    std::cerr << "unsupported maxval " << maxvalToken << ": " << path << std::endl;
    return false;
  }
  in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');

  // Bytes left after the header; a stream at its end has none.
  std::uint64_t available = 0;
  const std::streampos rasterStart = in.tellg();
  if (rasterStart != std::streampos(-1)) {
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    if (end != std::streampos(-1) && end > rasterStart) available = end - rasterStart;
    in.seekg(rasterStart);
  }
  const std::uint64_t needed = static_cast<std::uint64_t>(rows) * columns * channels;
  if (available < needed) {
    std::cerr << "image file too short for " << columns << " x " << rows << ": " << path
              << std::endl;
    return false;
  }
  raster->bytes.resize(needed);
  in.read(reinterpret_cast<char*>(raster->bytes.data()), static_cast<std::streamsize>(needed));
  if (static_cast<std::uint64_t>(in.gcount()) != needed) {
    std::cerr << "image file too short for " << columns << " x " << rows << ": " << path
              << std::endl;
    return false;
  }
  raster->width = static_cast<unsigned>(columns);
  raster->height = static_cast<unsigned>(rows);
  return true;
}

// Writes the four header lines shared by PGM and PPM.
void writeNetpbmHeader(std::ostream& out, const char* magic, const char* comment, unsigned width,
                       unsigned height) {
  out << magic << "\n# " << (comment != nullptr ? comment : "") << "\n"
      << width << " " << height << "\n255\n";
}

// Closes a written file and says so when the data did not reach it.
void finishNetpbmFile(std::ofstream& out, const char* path) {
  out.close();
  if (!out) std::cerr << "write error: " << path << std::endl;
}

}  // namespace

int verif_format(const char* path) {
  std::FILE* file = isRegularFile(path) ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    std::cout << "\n" << std::string(backslash_line_length, '\\') << "\nUnable to open "
              << (path != nullptr ? path : "") << std::endl;
    return format_unknown;
  }
  unsigned char head[signature_bytes] = {};
  const std::size_t got = std::fread(head, 1, signature_bytes, file);
  std::fclose(file);
  // A file shorter than the signature can hold no image of any of the formats.
  if (got < signature_bytes) return format_unknown;
  if (png_sig_cmp(head, 0, signature_bytes) == 0) return format_png;
  if (head[0] == 'P') {
    if (head[1] == '5') return format_pgm;
    if (head[1] == 'g') return format_pgm_g;
    if (head[1] == '6') return format_ppm;
  }
  return format_unknown;
}

ImageContent::ImageContent(const char* path, std::uint64_t maxPixels) {
  const int format = verif_format(path);
  if (format == format_unknown) {
    std::cerr << "unrecognize image format: " << (path != nullptr ? path : "") << std::endl;
    return;
  }

  if (format == format_png) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return;
    unsigned char head[signature_bytes] = {};
    std::uint64_t fileSize = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
      const long end = std::ftell(file);
      if (end > 0) fileSize = static_cast<std::uint64_t>(end);
    }
    const bool signatureOk = std::fseek(file, 0, SEEK_SET) == 0 &&
                             std::fread(head, 1, signature_bytes, file) == signature_bytes &&
                             png_sig_cmp(head, 0, signature_bytes) == 0;
    PngPixels pixels;
    const bool ok = signatureOk && readPngPixels(file, fileSize, maxPixels, path, &pixels);
    std::fclose(file);
    if (!ok) return;
    if (pixels.channels == 1) {
      initUChar(pixels.height, pixels.width);
      for (unsigned r = 0; r < height; ++r) std::memcpy(ucharGray[r], pixels.rows[r], width);
    } else {
      init3UChar(pixels.height, pixels.width);
      for (unsigned r = 0; r < height; ++r) {
        const unsigned char* row = pixels.rows[r];
        for (unsigned c = 0; c < width; ++c) {
          ucharRed[r][c] = row[colour_channels * c];
          ucharGreen[r][c] = row[colour_channels * c + 1];
          ucharBlue[r][c] = row[colour_channels * c + 2];
        }
      }
    }
    return;
  }

  const int channels = format == format_ppm ? colour_channels : 1;
  NetpbmRaster raster;
  if (!readNetpbmRaster(path, channels, maxPixels, &raster)) return;
  if (channels == 1) {
    initUChar(raster.height, raster.width);
    std::memcpy(ucharGray[0], raster.bytes.data(), size);
  } else {
    init3UChar(raster.height, raster.width);
    const unsigned char* bytes = raster.bytes.data();
    for (unsigned i = 0; i < size; ++i) {
      ucharRed[0][i] = bytes[colour_channels * static_cast<std::size_t>(i)];
      ucharGreen[0][i] = bytes[colour_channels * static_cast<std::size_t>(i) + 1];
      ucharBlue[0][i] = bytes[colour_channels * static_cast<std::size_t>(i) + 2];
    }
  }
}

// Grey kinds are written as colour type 0, BUF_3UCHAR as colour type 2, 8 bits, no
// interlace. A float image goes through its 8-bit copy, released afterwards.
void ImageContent::writePNG(const char* path) {
  if (bufferType == BUF_NONE || path == nullptr) return;
  float2char();
  const bool grey = bufferType == BUF_UCHAR || bufferType == BUF_FLOAT_UCHAR;
  if (!grey && bufferType != BUF_3UCHAR) return;  // float2char has named the kind
  if (width == 0 || height == 0) {
    // libpng cannot store an image without pixels; that is no reason to end the process.
    std::cerr << "cannot write an image of " << width << " x " << height << " pixels: " << path
              << std::endl;
    releaseUCharCopy();
    return;
  }

  PngErrorContext context{path, "write"};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, pngError, pngWarning);
  if (png == nullptr) {
    std::cout << "png_create_write_struct error...  " << std::endl;
    std::exit(EXIT_FAILURE);
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::cout << "png_create_info_struct error...  " << std::endl;
    std::exit(EXIT_FAILURE);
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    png_destroy_write_struct(&png, &info);
    std::cerr << "Enable to open " << path << std::endl;
    releaseUCharCopy();
    return;
  }

  std::vector<unsigned char> interleaved;
  std::vector<png_bytep> colourRows;
  bool ok = false;
  if (grey) {
    ok = writePngRows(png, info, file, width, height, PNG_COLOR_TYPE_GRAY, ucharGray);
  } else {
    const std::size_t rowBytes = static_cast<std::size_t>(colour_channels) * width;
    interleaved.resize(rowBytes * height);
    colourRows.resize(height);
    for (unsigned r = 0; r < height; ++r) {
      unsigned char* row = interleaved.data() + rowBytes * r;
      colourRows[r] = row;
      for (unsigned c = 0; c < width; ++c) {
        row[colour_channels * c] = ucharRed[r][c];
        row[colour_channels * c + 1] = ucharGreen[r][c];
        row[colour_channels * c + 2] = ucharBlue[r][c];
      }
    }
    ok = writePngRows(png, info, file, width, height, PNG_COLOR_TYPE_RGB, colourRows.data());
  }
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
  if (!ok) {
    std::cout << "setjmp error...  " << std::endl;
    std::exit(EXIT_FAILURE);
  }
  releaseUCharCopy();
}

// data: `size` bytes, row by row. Leaves the 8-bit copy of a float image in place.
void ImageContent::writePGM(const char* path, unsigned char* data, const char* comment) {
  if (bufferType == BUF_NONE) return;
  float2char();
  if (bufferType != BUF_UCHAR && bufferType != BUF_FLOAT_UCHAR && bufferType != BUF_3UCHAR) return;
  if (path == nullptr || data == nullptr) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "Enable to open " << path << std::endl;
    return;
  }
  writeNetpbmHeader(out, "P5", comment, width, height);
  out.write(reinterpret_cast<const char*>(data), size);
  finishNetpbmFile(out, path);
}

void ImageContent::write(const char* path, const char* comment) {
  if (bufferType == BUF_NONE) return;
  float2char();
  if (bufferType == BUF_UCHAR || bufferType == BUF_FLOAT_UCHAR) {
    writePGM(path, ucharGray[0], comment);
    releaseUCharCopy();
    return;
  }
  if (bufferType != BUF_3UCHAR || path == nullptr) return;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "Enable to open " << path << std::endl;
    return;
  }
  writeNetpbmHeader(out, "P6", comment, width, height);
  std::vector<unsigned char> interleaved(static_cast<std::size_t>(colour_channels) * size);
  for (unsigned i = 0; i < size; ++i) {
    interleaved[colour_channels * static_cast<std::size_t>(i)] = ucharRed[0][i];
    interleaved[colour_channels * static_cast<std::size_t>(i) + 1] = ucharGreen[0][i];
    interleaved[colour_channels * static_cast<std::size_t>(i) + 2] = ucharBlue[0][i];
  }
  out.write(reinterpret_cast<const char*>(interleaved.data()),
            static_cast<std::streamsize>(interleaved.size()));
  finishNetpbmFile(out, path);
}

void ImageContent::write(const char* path) { write(path, "# comments"); }

namespace {

// The colour planes exist only in a BUF_3UCHAR image; any other kind is named and
// nothing is written (an empty image stays silent like every writer).
bool hasColourPlanes(const ImageContent& image) {
  if (image.bufferType == BUF_3UCHAR) return true;
  if (image.bufferType != BUF_NONE) std::cout << "wrong buffer type " << image.bufferType << std::endl;
  return false;
}

}  // namespace

void ImageContent::writeR(const char* path) {
  if (hasColourPlanes(*this)) writePGM(path, ucharRed[0], "");
}

void ImageContent::writeG(const char* path) {
  if (hasColourPlanes(*this)) writePGM(path, ucharGreen[0], "");
}

void ImageContent::writeB(const char* path) {
  if (hasColourPlanes(*this)) writePGM(path, ucharBlue[0], "");
}

}  // namespace regdesc
