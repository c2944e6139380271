// JPEG through libjpeg: grey files become BUF_UCHAR images, YCbCr and RGB files
// BUF_3UCHAR images. libjpeg reports errors through its error manager, whose exit
// routine must not return: it jumps back to the setjmp of the function that drives
// libjpeg, which keeps only trivially destructible locals (every buffer lives in its
// caller), so the jump skips no destructor. libjpeg prints nothing: its messages end up
// in the error line.
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it, jerror.h its configuration.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include <regdesc/image/image_codecs.h>

namespace regdesc::codec {

namespace {

constexpr int colour_channels = 3;
constexpr JDIMENSION rows_per_read = 16;  // scanlines asked of libjpeg at a time (colour)

struct JpegErrorManager {
  jpeg_error_mgr manager;  // first member: libjpeg sees only this part
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings after which the samples are not those of the file: data cut short or
// corrupt, which libjpeg would patch over with grey.
bool losesData(int messageCode) {
  switch (messageCode) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
      return true;
    default:
      return false;
  }
}

// Level -1 is a warning; higher levels are trace messages, never shown.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && losesData(cinfo->err->msg_code)) jpegErrorExit(cinfo);
}

enum class JpegRefusal { none, size, cmyk };

// Everything the decoder reads and writes, owned by the caller.
struct JpegDecode {
  std::FILE* file = nullptr;
  const char* path = nullptr;
  std::uint64_t maxPixels = 0;
  ImageContent* image = nullptr;
  std::vector<unsigned char>* rowBuffer = nullptr;
  std::string* error = nullptr;
  jpeg_decompress_struct cinfo{};
  JpegErrorManager errors{};
  JpegRefusal refusal = JpegRefusal::none;
};

// Decodes d.file into d.image. False after a libjpeg error (d.errors.message) or a
// refusal (d.refusal, with *d.error set for sizes).
bool decodeJpeg(JpegDecode& d) {
  d.cinfo.err = jpeg_std_error(&d.errors.manager);
  d.errors.manager.error_exit = jpegErrorExit;
  d.errors.manager.emit_message = jpegMessage;
  if (setjmp(d.errors.jump)) {
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  jpeg_create_decompress(&d.cinfo);
  jpeg_stdio_src(&d.cinfo, d.file);
  jpeg_read_header(&d.cinfo, TRUE);
  if (!checkImageSize(d.cinfo.image_height, d.cinfo.image_width, d.maxPixels, d.path, *d.error)) {
    d.refusal = JpegRefusal::size;
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  const bool grey = d.cinfo.jpeg_color_space == JCS_GRAYSCALE;
  if (d.cinfo.jpeg_color_space == JCS_CMYK || d.cinfo.jpeg_color_space == JCS_YCCK) {
    d.refusal = JpegRefusal::cmyk;
    jpeg_destroy_decompress(&d.cinfo);
    return false;
  }
  d.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&d.cinfo);
  const JDIMENSION width = d.cinfo.output_width, height = d.cinfo.output_height;
  ImageContent& image = *d.image;
  if (grey) {
    // libjpeg writes the rows of the grey plane directly.
    image.initUChar(height, width);
    while (d.cinfo.output_scanline < height) {
      const JDIMENSION line = d.cinfo.output_scanline;
      jpeg_read_scanlines(&d.cinfo, image.ucharGray + line, height - line);
    }
  } else {
    image.init3UChar(height, width);
    const std::size_t rowBytes = static_cast<std::size_t>(colour_channels) * width;
    d.rowBuffer->resize(rowBytes * rows_per_read);
    JSAMPROW rows[rows_per_read];
    for (JDIMENSION k = 0; k < rows_per_read; ++k) rows[k] = d.rowBuffer->data() + rowBytes * k;
    while (d.cinfo.output_scanline < height) {
      const JDIMENSION first = d.cinfo.output_scanline;
      const JDIMENSION got =
          jpeg_read_scanlines(&d.cinfo, rows, std::min(rows_per_read, height - first));
      for (JDIMENSION k = 0; k < got; ++k) {
        const unsigned char* in = rows[k];
        unsigned char* red = image.ucharRed[first + k];
        unsigned char* green = image.ucharGreen[first + k];
        unsigned char* blue = image.ucharBlue[first + k];
        for (JDIMENSION c = 0; c < width; ++c) {
          red[c] = in[colour_channels * c];
          green[c] = in[colour_channels * c + 1];
          blue[c] = in[colour_channels * c + 2];
        }
      }
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  jpeg_destroy_decompress(&d.cinfo);
  return true;
}

}  // namespace

bool readJpeg(const char* path, std::uint64_t maxPixels, ImageContent& image, std::string& error) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    error = fileMessage("cannot open image file", path);
    return false;
  }
  std::vector<unsigned char> rowBuffer;
  JpegDecode d;
  d.file = file;
  d.path = path;
  d.maxPixels = maxPixels;
  d.image = &image;
  d.rowBuffer = &rowBuffer;
  d.error = &error;
  const bool ok = decodeJpeg(d);
  std::fclose(file);
  if (ok) return true;
  if (d.refusal == JpegRefusal::cmyk) {
    error = fileMessage("unsupported JPEG colour space (CMYK)", path);
  } else if (d.refusal == JpegRefusal::none) {
    error = fileMessage(std::string("jpeg read error: ") + d.errors.message, path);
  }
  return false;
}

}  // namespace regdesc::codec
