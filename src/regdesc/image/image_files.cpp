// Image files by content: verif_format and readImageFile pick the reader from the
// first bytes, never from the name; the published constructor and writers print their
// failures as they always have, through the forms that return them.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <regdesc/image/image_codecs.h>
#include <regdesc/image/image_content.h>
#include <regdesc/image/image_files.h>
#include <regdesc/support/regular_file.h>

namespace regdesc {

namespace codec {

std::string fileMessage(const std::string& what, const char* path) {
  std::string message = what + ": " + (path != nullptr ? path : "");
  // One line, whatever a decoder's text (libtiff's may hold line breaks) or a file name
  // holds: control characters become blanks.
  for (char& c : message)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return message;
}

bool validImageDimensions(std::uint64_t rows, std::uint64_t columns) {
  constexpr std::uint64_t max_samples = std::numeric_limits<std::uint32_t>::max();
  return rows > 0 && columns > 0 && rows <= max_samples && columns <= max_samples &&
         rows * columns <= max_samples;
}

bool checkImageSize(std::uint64_t rows, std::uint64_t columns, std::uint64_t maxPixels,
                    const char* path, std::string& error) {
  const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
  if (!validImageDimensions(rows, columns)) {
    error = fileMessage("invalid image size " + size, path);
    return false;
  }
  if (rows * columns > maxPixels) {
    error = fileMessage("image too large: " + size + " pixels, limit " + std::to_string(maxPixels), path);
    return false;
  }
  return true;
}

}  // namespace codec

namespace {

constexpr std::size_t signature_bytes = 4;  // bytes read by verif_format
constexpr int backslash_line_length = 21;   // the rule above "Unable to open "
constexpr int colour_channels = 3;
constexpr unsigned char tiff_magic = 42;     // classic TIFF: 32-bit offsets
constexpr unsigned char bigtiff_magic = 43;  // BigTIFF: 64-bit offsets

// The format of an openable regular file, or -1 when it cannot be opened.
int formatOfFile(const char* path) {
  std::FILE* file = path != nullptr && isRegularFile(path) ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) return -1;
  unsigned char head[signature_bytes] = {};
  const std::size_t got = std::fread(head, 1, signature_bytes, file);
  std::fclose(file);
  return imageFormatOfBytes(head, got);
}

// Reads a file of a known format into image (empty on entry). colorType: the PNG
// colour type, or -1.
bool readKnownFormat(const char* path, int format, std::uint64_t maxPixels, ImageContent& image,
                     std::string& error, int& colorType) {
  colorType = -1;
  switch (format) {
    case image_format_png:
      return codec::readPng(path, maxPixels, image, error, colorType);
    case image_format_jpeg:
      return codec::readJpeg(path, maxPixels, image, error);
    case image_format_tiff:
      return codec::readTiff(path, maxPixels, image, error);
    default:
      return codec::readNetpbm(path, format, maxPixels, image, error);
  }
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

int imageFormatOfBytes(const unsigned char* head, std::size_t count) {
  // A file shorter than the signature can hold no image of any of the formats.
  if (head == nullptr || count < signature_bytes) return image_format_unknown;
  if (png_sig_cmp(head, 0, signature_bytes) == 0) return image_format_png;
  if (head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return image_format_jpeg;
  // Byte order "II" (little-endian) or "MM" (big-endian), then the 16-bit magic number.
  const bool intel = head[0] == 'I' && head[1] == 'I' && head[3] == 0 &&
                     (head[2] == tiff_magic || head[2] == bigtiff_magic);
  const bool motorola = head[0] == 'M' && head[1] == 'M' && head[2] == 0 &&
                        (head[3] == tiff_magic || head[3] == bigtiff_magic);
  if (intel || motorola) return image_format_tiff;
  if (head[0] == 'P') {
    if (head[1] == '5') return image_format_pgm;
    if (head[1] == 'g') return image_format_pgm_g;
    if (head[1] == '6') return image_format_ppm;
    if (head[1] == '2') return image_format_ascii_pgm;
    if (head[1] == '3') return image_format_ascii_ppm;
  }
  return image_format_unknown;
}

int verif_format(const char* path) {
  const int format = formatOfFile(path);
  if (format < 0) {
    std::cout << "\n" << std::string(backslash_line_length, '\\') << "\nUnable to open "
              << (path != nullptr ? path : "") << std::endl;
    return image_format_unknown;
  }
  return format;
}

bool readImageFile(const char* path, ImageContent& image, std::string& error, std::uint64_t maxPixels) {
  const int format = formatOfFile(path);
  if (format < 0) {
    error = codec::fileMessage("cannot open image file", path);
    return false;
  }
  if (format == image_format_unknown) {
    error = codec::fileMessage("unknown image format", path);
    return false;
  }
  ImageContent decoded;
  int colorType = -1;
  if (!readKnownFormat(path, format, maxPixels, decoded, error, colorType)) return false;
  image.swap(decoded);
  return true;
}

ImageContent::ImageContent(const char* path, std::uint64_t maxPixels) {
  const int format = verif_format(path);
  if (format == image_format_unknown) {
    std::cerr << "unrecognize image format: " << (path != nullptr ? path : "") << std::endl;
    return;
  }
  ImageContent decoded;
  std::string error;
  int colorType = -1;
  const bool ok = readKnownFormat(path, format, maxPixels, decoded, error, colorType);
  if (colorType >= 0 && colorType != PNG_COLOR_TYPE_GRAY && colorType != PNG_COLOR_TYPE_RGB) {
    std::cout << "Attention! strange color type " << colorType << std::endl;
  }
  if (!ok) {
    std::cerr << error << std::endl;
    return;
  }
  swap(decoded);
}

// Grey kinds are written as colour type 0, BUF_3UCHAR as colour type 2, 8 bits, no
// interlace. A float image goes through its 8-bit copy, released afterwards. Failures
// keep their old messages: "Enable to open PATH" and the size line on standard error,
// "setjmp error...  " on standard output for an encoder or output failure.
void ImageContent::writePNG(const char* path) {
  if (bufferType == BUF_NONE || path == nullptr) return;
  float2char();
  if (bufferType != BUF_UCHAR && bufferType != BUF_FLOAT_UCHAR && bufferType != BUF_3UCHAR) {
    return;  // float2char has named the kind
  }
  std::string error;
  switch (codec::writePng(*this, path, error)) {
    case codec::PngWriteFailure::none:
    case codec::PngWriteFailure::unwritable_kind:
      break;
    case codec::PngWriteFailure::no_pixels:
      std::cerr << error << std::endl;
      break;
    case codec::PngWriteFailure::cannot_open:
      std::cerr << "Enable to open " << path << std::endl;
      break;
    case codec::PngWriteFailure::encoder:
    case codec::PngWriteFailure::output:
      std::cout << "setjmp error...  " << std::endl;
      break;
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
