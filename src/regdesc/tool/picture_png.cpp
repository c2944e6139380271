// In-memory PNG encoding through libpng's write callback.
#include <regdesc/tool/picture_png.h>

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <vector>

namespace regdesc {

namespace {

// Encodes an 8-bit picture as PNG into a string, with libpng calling back into this code for
// output and errors. The string travels as libpng's io pointer, and each block of encoded bytes is
// appended to it here. An encoder error jumps back to the setjmp point in encodePicturePng, which
// frees the libpng structures and returns false.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// libpng reports through the jump buffer; the caller names the file that failed.
[[noreturn]] void encoderError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void encoderWarning(png_structp, png_const_charp) {}

}  // namespace

bool encodePicturePng(const ImageContent& picture, std::string& bytes) {
  const bool grey = picture.bufferType == BUF_UCHAR;
  if ((!grey && picture.bufferType != BUF_3UCHAR) || picture.width == 0 || picture.height == 0)
    return false;
  const unsigned width = picture.width, height = picture.height;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, encoderError, encoderWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Colour samples interleaved as libpng takes them, row by row.
  std::vector<unsigned char> interleaved;
  std::vector<png_bytep> rows(height);
  if (grey) {
    // Grey rows point straight into the picture, without a copy.
    for (unsigned r = 0; r < height; ++r) rows[r] = picture.ucharGray[r];
  } else {
    // The size_t factor keeps the product out of unsigned arithmetic; a width of 2 gives 6 bytes a
    // row.
    const std::size_t rowBytes = std::size_t{3} * width;
    interleaved.resize(rowBytes * height);
    for (unsigned r = 0; r < height; ++r) {
      unsigned char* row = interleaved.data() + rowBytes * r;
      rows[r] = row;
      for (unsigned c = 0; c < width; ++c) {
        row[3 * c] = picture.ucharRed[r][c];
        row[3 * c + 1] = picture.ucharGreen[r][c];
        row[3 * c + 2] = picture.ucharBlue[r][c];
      }
    }
  }
  // Set after both vectors exist, so a jump back finds them alive and the return releases them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, appendBytes, flushNothing);
  // Must come before png_set_IHDR, which checks the size against these limits; the default ones
  // are lower than the format's maximum.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, width, height, 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace regdesc
