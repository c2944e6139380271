// PGM and PPM files: binary ("P5", "Pg", "P6") and ASCII ("P2", "P3"), with maxval up
// to 65535 (two bytes per binary sample, most significant first).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <regdesc/image/image_codecs.h>
#include <regdesc/image/image_files.h>

namespace regdesc::codec {

namespace {

constexpr int colour_channels = 3;
constexpr long max_8_bit_maxval = 255;       // one byte per binary sample
constexpr long max_netpbm_maxval = 65535;    // two bytes per binary sample

// Decimal value of a header token as strtol reads it; -1 when it is negative.
long tokenValue(const std::string& token) {
  const long value = std::strtol(token.c_str(), nullptr, 10);
  return value < 0 ? -1 : value;
}

// Fills the planes of image (grey or colour) from samples in pixel order, channels per
// pixel: sample i * channels + k goes to plane k.
template <typename SampleAt>
void distribute(ImageContent& image, int channels, SampleAt sampleAt) {
  if (channels == 1) {
    for (unsigned i = 0; i < image.size; ++i) image.ucharGray[0][i] = sampleAt(i);
    return;
  }
  for (unsigned i = 0; i < image.size; ++i) {
    const std::size_t first = static_cast<std::size_t>(colour_channels) * i;
    image.ucharRed[0][i] = sampleAt(first);
    image.ucharGreen[0][i] = sampleAt(first + 1);
    image.ucharBlue[0][i] = sampleAt(first + 2);
  }
}

void allocate(ImageContent& image, int channels, unsigned rows, unsigned columns) {
  if (channels == 1) image.initUChar(rows, columns);
  else image.init3UChar(rows, columns);
}

// Binary files. Header: magic, comment lines (only before the width), width, height,
// maxval, then the rest of the maxval's line. The raster must be all there before it
// is allocated.
bool readBinaryNetpbm(const char* path, int channels, std::uint64_t maxPixels, ImageContent& image,
                      std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fileMessage("cannot open image file", path);
    return false;
  }
  std::string magic, widthToken, heightToken, maxvalToken;
  in >> magic >> widthToken;
  while (in && widthToken[0] == '#') {
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    in >> widthToken;
  }
  if (!(in >> heightToken >> maxvalToken)) {
    error = fileMessage("truncated image header", path);
    return false;
  }
  const long columns = tokenValue(widthToken);
  const long rows = tokenValue(heightToken);
  if (columns < 0 || rows < 0 || !validImageDimensions(rows, columns)) {
    error = fileMessage("invalid image size " + widthToken + " x " + heightToken, path);
    return false;
  }
  if (!checkImageSize(rows, columns, maxPixels, path, error)) return false;
  const long maxval = tokenValue(maxvalToken);
  if (maxval < 1 || maxval > max_netpbm_maxval) {
    error = fileMessage("unsupported maxval " + maxvalToken, path);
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
  const std::uint64_t bytesPerSample = maxval > max_8_bit_maxval ? 2 : 1;
  const std::uint64_t needed = static_cast<std::uint64_t>(rows) * columns * channels * bytesPerSample;
  const std::string tooShort =
      "image file too short for " + std::to_string(columns) + " x " + std::to_string(rows);
  if (available < needed) {
    error = fileMessage(tooShort, path);
    return false;
  }
  std::vector<unsigned char> raster(needed);
  in.read(reinterpret_cast<char*>(raster.data()), static_cast<std::streamsize>(needed));
  if (static_cast<std::uint64_t>(in.gcount()) != needed) {
    error = fileMessage(tooShort, path);
    return false;
  }
  allocate(image, channels, static_cast<unsigned>(rows), static_cast<unsigned>(columns));
  const unsigned char* bytes = raster.data();
  if (bytesPerSample == 1) {
    // maxval is not used for scaling: the bytes are the samples.
    distribute(image, channels, [bytes](std::size_t i) { return bytes[i]; });
  } else {
    const auto top = static_cast<std::uint32_t>(maxval);
    distribute(image, channels, [bytes, top](std::size_t i) {
      const std::uint32_t v = (static_cast<std::uint32_t>(bytes[2 * i]) << 8) | bytes[2 * i + 1];
      return eightBitSample(v, top);
    });
  }
  return true;
}

// Reads decimal numbers and skips white space and, in the header, comments.
class AsciiScanner {
 public:
  explicit AsciiScanner(const std::string& text) : text_(text) {}

  // The next header number; comments run from '#' to the end of their line. False
  // when there is none or it is not a number.
  bool headerNumber(long& value) {
    for (;;) {
      skipSpace();
      if (at_ < text_.size() && text_[at_] == '#') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
        continue;
      }
      return number(value);
    }
  }

  // The next raster number (no comments there).
  bool sample(long& value) {
    skipSpace();
    return number(value);
  }

  std::size_t remaining() const { return text_.size() - at_; }

 private:
  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' ||
                                  text_[at_] == '\r' || text_[at_] == '\v' || text_[at_] == '\f')) {
      ++at_;
    }
  }

  // Digits only; values beyond 65535 are kept as 65536 (already out of every range).
  bool number(long& value) {
    const std::size_t start = at_;
    value = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      value = std::min<long>(value * 10 + (text_[at_] - '0'), max_netpbm_maxval + 1);
      ++at_;
    }
    return at_ > start;
  }

  const std::string& text_;
  std::size_t at_ = 2;  // after the magic
};

// ASCII files: comments anywhere in the header; samples are decimal numbers separated
// by white space.
bool readAsciiNetpbm(const char* path, int channels, std::uint64_t maxPixels, ImageContent& image,
                     std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = fileMessage("cannot open image file", path);
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  AsciiScanner scanner(text);
  long columns = 0, rows = 0, maxval = 0;
  if (!scanner.headerNumber(columns) || !scanner.headerNumber(rows) || !scanner.headerNumber(maxval)) {
    error = fileMessage("truncated image header", path);
    return false;
  }
  if (!checkImageSize(rows, columns, maxPixels, path, error)) return false;
  if (maxval < 1 || maxval > max_netpbm_maxval) {
    error = fileMessage("unsupported maxval " + std::to_string(maxval), path);
    return false;
  }
  // Every sample takes a digit and, but for the last, a separator.
  const std::uint64_t samples = static_cast<std::uint64_t>(rows) * columns * channels;
  const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
  if (scanner.remaining() < 2 * samples - 1) {
    error = fileMessage("image file too short for " + size, path);
    return false;
  }
  allocate(image, channels, static_cast<unsigned>(rows), static_cast<unsigned>(columns));
  unsigned char* planes[colour_channels] = {image.ucharGray != nullptr ? image.ucharGray[0] : nullptr};
  if (channels == colour_channels) {
    planes[0] = image.ucharRed[0];
    planes[1] = image.ucharGreen[0];
    planes[2] = image.ucharBlue[0];
  }
  const auto top = static_cast<std::uint32_t>(maxval);
  for (std::uint64_t i = 0; i < samples; ++i) {
    long v = 0;
    if (!scanner.sample(v)) {
      error = fileMessage("bad or missing sample " + std::to_string(i) + " of " + size, path);
      return false;
    }
    if (v > maxval) {
      error = fileMessage("sample " + std::to_string(v) + " above maxval " + std::to_string(maxval), path);
      return false;
    }
    const unsigned char sample =
        maxval <= max_8_bit_maxval ? static_cast<unsigned char>(v)
                                   : eightBitSample(static_cast<std::uint32_t>(v), top);
    planes[i % channels][i / channels] = sample;
  }
  return true;
}

}  // namespace

bool readNetpbm(const char* path, int format, std::uint64_t maxPixels, ImageContent& image,
                std::string& error) {
  switch (format) {
    case image_format_pgm:
    case image_format_pgm_g:
      return readBinaryNetpbm(path, 1, maxPixels, image, error);
    case image_format_ppm:
      return readBinaryNetpbm(path, colour_channels, maxPixels, image, error);
    case image_format_ascii_pgm:
      return readAsciiNetpbm(path, 1, maxPixels, image, error);
    case image_format_ascii_ppm:
      return readAsciiNetpbm(path, colour_channels, maxPixels, image, error);
    default:
      error = fileMessage("not a PGM or PPM file", path);
      return false;
  }
}

}  // namespace regdesc::codec

namespace regdesc {

bool writeNetpbmFile(const ImageContent& image, const char* path, const char* comment,
                     std::string& error) {
  const unsigned kind = image.bufferType;
  const bool grey = kind == BUF_UCHAR || kind == BUF_FLOAT_UCHAR || kind == BUF_FLOAT;
  if (!grey && kind != BUF_3UCHAR) {
    error = codec::fileMessage("cannot write an image of buffer type " + std::to_string(kind), path);
    return false;
  }
  if (image.size == 0) {
    error = codec::fileMessage("cannot write an image of " + std::to_string(image.width) + " x " +
                                   std::to_string(image.height) + " pixels",
                               path);
    return false;
  }
  std::vector<unsigned char> raster(static_cast<std::size_t>(image.size) * (grey ? 1 : 3));
  if (kind == BUF_FLOAT) {
    codec::floatToEightBit(image.floatGray[0], image.size, raster.data());
  } else if (grey) {
    std::memcpy(raster.data(), image.ucharGray[0], image.size);
  } else {
    for (unsigned i = 0; i < image.size; ++i) {
      raster[3 * static_cast<std::size_t>(i)] = image.ucharRed[0][i];
      raster[3 * static_cast<std::size_t>(i) + 1] = image.ucharGreen[0][i];
      raster[3 * static_cast<std::size_t>(i) + 2] = image.ucharBlue[0][i];
    }
  }
  std::ofstream out(path != nullptr ? path : "", std::ios::binary | std::ios::trunc);
  if (!out) {
    error = codec::fileMessage("cannot open for writing", path);
    return false;
  }
  out << (grey ? "P5" : "P6") << "\n# " << (comment != nullptr ? comment : "") << "\n"
      << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(raster.data()), static_cast<std::streamsize>(raster.size()));
  out.close();
  if (!out) {
    error = codec::fileMessage("write error", path);
    return false;
  }
  return true;
}

}  // namespace regdesc
