// In-memory grey PNG encoding through libpng's write callback.
#include <regdesc/tool/grey_png.h>

#include <png.h>

#include <csetjmp>
#include <cstddef>

namespace regdesc {

namespace {

// libpng calls this with each piece of output in turn; the io pointer is the string given to
// png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
  bytes->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush, but a null callback would make libpng fall back to its own flush,
// which takes the io pointer for a FILE.
void flushNothing(png_structp) {}

// libpng reports through the jump buffer; the caller names the file that failed.
[[noreturn]] void encoderError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Replaces libpng's default handler, which would print to standard error.
void encoderWarning(png_structp, png_const_charp) {}

}  // namespace

bool encodeGreyPng(const std::vector<unsigned char>& samples, unsigned width, unsigned height,
                   std::string& bytes) {
  // Widening before the multiplication matters: 70000 x 70000 is 4,900,000,000, which does not fit
  // 32 bits.
  if (width == 0 || height == 0 ||
      samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, encoderError, encoderWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Built before setjmp, so that a jump back skips no destructor and finds the vector unchanged.
  std::vector<png_const_bytep> rows(height);
  for (unsigned r = 0; r < height; ++r) rows[r] = samples.data() + static_cast<std::size_t>(r) * width;
  // Returns 0 when first passed; a later libpng error jumps back here with 1, and both structs are
  // freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &bytes, appendBytes, flushNothing);
  // Lifts libpng's default limit of one million pixels a side to the largest the format allows.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (unsigned r = 0; r < height; ++r) png_write_row(png, rows[r]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace regdesc
