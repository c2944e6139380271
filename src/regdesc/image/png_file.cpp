// PNG through libpng: the reader, and the encoder that writes to memory or to a file.
// libpng reports errors by calling the error callback, which must not return; it jumps
// back to the setjmp of the function that drives libpng. Those functions keep only
// trivially destructible locals, and all buffers live in their callers, so the jump
// skips no destructor.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <regdesc/image/image_codecs.h>
#include <regdesc/image/image_files.h>

namespace regdesc::codec {

namespace {

constexpr std::size_t signature_bytes = 4;  // what the format test has already checked
constexpr int colour_channels = 3;

// Deflate cannot expand data by more than about 1032:1, so a PNG file of n bytes
// holds at most 1032 n bytes of filtered rows. Checked before any row is allocated.
constexpr std::uint64_t png_max_inflate_ratio = 1032;

// Where libpng's message goes before the jump back.
struct PngErrorContext {
  std::string message;
};

[[noreturn]] void pngError(png_structp png, png_const_charp message) {
  auto* context = static_cast<PngErrorContext*>(png_get_error_ptr(png));
  context->message = message != nullptr ? message : "unknown error";
  png_longjmp(png, 1);
}

// libpng's warnings (unknown chunks, profile remarks) do not change the samples.
void pngWarning(png_structp, png_const_charp) {}

// What readPngRows found, and the rows it decoded into.
struct PngDecode {
  std::FILE* file = nullptr;
  std::uint64_t fileSize = 0;
  std::uint64_t maxPixels = 0;
  const char* path = nullptr;
  PngErrorContext context;
  std::string* error = nullptr;  // set for failures found here (sizes)
  int* colorType = nullptr;
  std::vector<unsigned char>* bytes = nullptr;
  std::vector<png_bytep>* rows = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int channels = 0;
};

// Reads the PNG behind d.file (its signature bytes already consumed) into 8-bit rows of
// 1 (grey) or 3 (red, green, blue) samples per pixel. False after a libpng error
// (d.context.message) or a size refused here (*d.error).
bool readPngRows(PngDecode& d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.context, pngError, pngWarning);
  if (png == nullptr) {
    d.context.message = "cannot create the decoder";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    d.context.message = "cannot create the decoder";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, d.file);
  png_set_sig_bytes(png, static_cast<int>(signature_bytes));
  // The default limit of one million columns or rows is lifted: the pixel limit and the
  // bound on the file size below protect against headers that promise too much.
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int bitDepth = png_get_bit_depth(png, info);
  const int colorType = png_get_color_type(png, info);
  *d.colorType = colorType;
  if (!checkImageSize(height, width, d.maxPixels, d.path, *d.error)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  const std::uint64_t filteredBytes =
      static_cast<std::uint64_t>(height) * (png_get_rowbytes(png, info) + 1);
  if (filteredBytes > d.fileSize * png_max_inflate_ratio) {
    *d.error = fileMessage("image file too short for " + std::to_string(width) + " x " +
                               std::to_string(height), d.path);
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }

  // 16-bit samples become round(v / 257); grey of 1, 2 or 4 bits is stretched to 8;
  // palettes become RGB; alpha channels and transparency are dropped.
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool paletteAlpha =
      colorType == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if ((colorType & PNG_COLOR_MASK_ALPHA) != 0 || paletteAlpha) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  if ((channels != 1 && channels != colour_channels) || png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    d.context.message = "unsupported sample layout";
    return false;
  }

  const std::size_t rowBytes = png_get_rowbytes(png, info);
  d.bytes->resize(rowBytes * height);
  d.rows->resize(height);
  for (png_uint_32 r = 0; r < height; ++r) (*d.rows)[r] = d.bytes->data() + rowBytes * r;
  png_read_image(png, d.rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  d.width = width;
  d.height = height;
  d.channels = channels;
  return true;
}

// The rows handed to the encoder: 8-bit grey or interleaved RGB.
struct PngRows {
  int colorType = PNG_COLOR_TYPE_GRAY;
  std::vector<unsigned char> bytes;  // when the image's own plane cannot be used
  std::vector<png_bytep> rows;
};

// The image's samples as 8-bit PNG rows, leaving the image unchanged.
PngWriteFailure pngRowsOf(const ImageContent& image, PngRows& out, std::string& what) {
  const unsigned kind = image.bufferType;
  if (kind != BUF_UCHAR && kind != BUF_FLOAT_UCHAR && kind != BUF_FLOAT && kind != BUF_3UCHAR) {
    what = "cannot write an image of buffer type " + std::to_string(kind);
    return PngWriteFailure::unwritable_kind;
  }
  if (image.width == 0 || image.height == 0) {
    // libpng cannot store an image without pixels.
    what = "cannot write an image of " + std::to_string(image.width) + " x " +
           std::to_string(image.height) + " pixels";
    return PngWriteFailure::no_pixels;
  }
  const std::size_t width = image.width, height = image.height;
  out.rows.resize(height);
  if (kind == BUF_UCHAR || kind == BUF_FLOAT_UCHAR) {
    for (std::size_t r = 0; r < height; ++r) out.rows[r] = image.ucharGray[r];
    return PngWriteFailure::none;
  }
  if (kind == BUF_FLOAT) {
    out.bytes.resize(width * height);
    floatToEightBit(image.floatGray[0], image.size, out.bytes.data());
    for (std::size_t r = 0; r < height; ++r) out.rows[r] = out.bytes.data() + r * width;
    return PngWriteFailure::none;
  }
  out.colorType = PNG_COLOR_TYPE_RGB;
  const std::size_t rowBytes = colour_channels * width;
  out.bytes.resize(rowBytes * height);
  for (std::size_t r = 0; r < height; ++r) {
    unsigned char* row = out.bytes.data() + rowBytes * r;
    out.rows[r] = row;
    for (std::size_t c = 0; c < width; ++c) {
      row[colour_channels * c] = image.ucharRed[r][c];
      row[colour_channels * c + 1] = image.ucharGreen[r][c];
      row[colour_channels * c + 2] = image.ucharBlue[r][c];
    }
  }
  return PngWriteFailure::none;
}

// Where encoded bytes go: a string, or a file whose write failures are remembered.
struct PngSink {
  std::string* bytes = nullptr;
  std::FILE* file = nullptr;
  bool outputFailed = false;
};

void sinkWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->bytes != nullptr) {
    sink->bytes->append(reinterpret_cast<const char*>(data), length);
  } else if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->outputFailed = true;
    png_error(png, "write failed");
  }
}

void sinkFlush(png_structp) {}

// Encodes rows (width x height, 8 bits) into sink. False after a libpng error, with its
// message in context.
bool encodeRows(PngSink& sink, const PngRows& rows, png_uint_32 width, png_uint_32 height,
                PngErrorContext& context) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, pngError, pngWarning);
  if (png == nullptr) {
    context.message = "cannot create the encoder";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    context.message = "cannot create the encoder";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, sinkWrite, sinkFlush);
  png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  png_set_IHDR(png, info, width, height, 8, rows.colorType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, const_cast<png_bytepp>(rows.rows.data()));
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool readPng(const char* path, std::uint64_t maxPixels, ImageContent& image, std::string& error,
             int& colorType) {
  colorType = -1;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    error = fileMessage("cannot open image file", path);
    return false;
  }
  std::uint64_t fileSize = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    if (end > 0) fileSize = static_cast<std::uint64_t>(end);
  }
  unsigned char head[signature_bytes] = {};
  const bool signatureOk = std::fseek(file, 0, SEEK_SET) == 0 &&
                           std::fread(head, 1, signature_bytes, file) == signature_bytes &&
                           png_sig_cmp(head, 0, signature_bytes) == 0;
  if (!signatureOk) {
    std::fclose(file);
    error = fileMessage("png read error: not a PNG file", path);
    return false;
  }
  std::vector<unsigned char> bytes;
  std::vector<png_bytep> rows;
  PngDecode d;
  d.file = file;
  d.fileSize = fileSize;
  d.maxPixels = maxPixels;
  d.path = path;
  d.error = &error;
  d.colorType = &colorType;
  d.bytes = &bytes;
  d.rows = &rows;
  error.clear();
  const bool ok = readPngRows(d);
  std::fclose(file);
  if (!ok) {
    if (error.empty()) error = fileMessage("png read error: " + d.context.message, path);
    return false;
  }
  if (d.channels == 1) {
    image.initUChar(d.height, d.width);
    for (unsigned r = 0; r < d.height; ++r) std::memcpy(image.ucharGray[r], rows[r], d.width);
    return true;
  }
  image.init3UChar(d.height, d.width);
  for (unsigned r = 0; r < d.height; ++r) {
    const unsigned char* row = rows[r];
    for (unsigned c = 0; c < d.width; ++c) {
      image.ucharRed[r][c] = row[colour_channels * c];
      image.ucharGreen[r][c] = row[colour_channels * c + 1];
      image.ucharBlue[r][c] = row[colour_channels * c + 2];
    }
  }
  return true;
}

PngWriteFailure writePng(const ImageContent& image, const char* path, std::string& error) {
  PngRows rows;
  std::string what;
  const PngWriteFailure unusable = pngRowsOf(image, rows, what);
  if (unusable != PngWriteFailure::none) {
    error = fileMessage(what, path);
    return unusable;
  }
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    error = fileMessage("cannot open for writing", path);
    return PngWriteFailure::cannot_open;
  }
  PngSink sink;
  sink.file = file;
  PngErrorContext context;
  const bool encoded = encodeRows(sink, rows, image.width, image.height, context);
  // The data must have reached the file: a full disk is a failure, not a short file.
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (!encoded && !sink.outputFailed) {
    error = fileMessage("png write error: " + context.message, path);
    return PngWriteFailure::encoder;
  }
  if (!encoded || !flushed || !closed) {
    error = fileMessage("write error", path);
    return PngWriteFailure::output;
  }
  return PngWriteFailure::none;
}

}  // namespace regdesc::codec

namespace regdesc {

bool encodePng(const ImageContent& image, std::string& bytes, std::string& error) {
  codec::PngRows rows;
  std::string what;
  if (codec::pngRowsOf(image, rows, what) != codec::PngWriteFailure::none) {
    error = what;
    return false;
  }
  codec::PngSink sink;
  sink.bytes = &bytes;
  codec::PngErrorContext context;
  if (!codec::encodeRows(sink, rows, image.width, image.height, context)) {
    error = "png encode error: " + context.message;
    return false;
  }
  return true;
}

bool writePngFile(const ImageContent& image, const char* path, std::string& error) {
  if (path == nullptr) {
    error = "no file name to write the image to";
    return false;
  }
  return codec::writePng(image, path, error) == codec::PngWriteFailure::none;
}

}  // namespace regdesc
