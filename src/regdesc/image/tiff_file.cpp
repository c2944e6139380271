// TIFF through libtiff: the first page, 8- or 16-bit unsigned grey or RGB samples, in
// strips or tiles, interleaved or in separate planes. libtiff's errors and warnings go
// to handlers of this file only (never to the console, never to the process-wide
// handlers); the first error becomes the error line.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <regdesc/image/image_codecs.h>

namespace regdesc::codec {

namespace {

constexpr int colour_channels = 3;
constexpr std::uint16_t max_16_bit = 65535;
// A strip or tile may be larger than the image it holds (a 256 x 256 tile of a small
// image), but not by more than this: a header cannot make the reader allocate
// gigabytes for a few pixels.
constexpr std::uint64_t tiff_block_slack = std::uint64_t{16} << 20;
// libtiff's own allocations (tables of strip offsets, decoder state) stay below this.
constexpr std::uint64_t tiff_max_single_allocation = std::uint64_t{1} << 30;

// The first error libtiff reports for one file.
struct TiffMessages {
  std::string firstError;
};

int tiffError(TIFF*, void* userData, const char*, const char* format, va_list arguments) {
  auto* messages = static_cast<TiffMessages*>(userData);
  if (messages->firstError.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    messages->firstError = text;
  }
  return 1;  // handled: the process-wide handler is not called
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closes the file on every return path.
struct TiffHandle {
  TIFF* tif = nullptr;
  ~TiffHandle() {
    if (tif != nullptr) TIFFClose(tif);
  }
};

// How the samples of the page are laid out.
struct TiffLayout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0;
  std::uint16_t planarConfig = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
  std::uint16_t compression = COMPRESSION_NONE;
  bool tiled = false;
  std::uint32_t blockWidth = 0, blockHeight = 0;  // a tile, or a strip of full width
};

// The 8-bit value of sample index i of a block.
inline unsigned char blockSample(const unsigned char* block, std::size_t i, bool sixteenBits) {
  if (!sixteenBits) return block[i];
  std::uint16_t v;
  std::memcpy(&v, block + 2 * i, sizeof v);  // libtiff has brought it to native order
  return eightBitSample(v, max_16_bit);
}

}  // namespace

bool readTiff(const char* path, std::uint64_t maxPixels, ImageContent& image, std::string& error) {
  TiffMessages messages;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    error = fileMessage("tiff read error: out of memory", path);
    return false;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &messages);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(tiff_max_single_allocation));
  TiffHandle handle;
  handle.tif = TIFFOpenExt(path, "r", options);
  TIFFOpenOptionsFree(options);
  TIFF* tif = handle.tif;
  const auto libtiffFailure = [&]() {
    const std::string what = messages.firstError.empty() ? "cannot decode" : messages.firstError;
    error = fileMessage("tiff read error: " + what, path);
    return false;
  };
  if (tif == nullptr) return libtiffFailure();

  TiffLayout t;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width) != 1 ||
      TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height) != 1) {
    error = fileMessage("tiff read error: no image size", path);
    return false;
  }
  if (!checkImageSize(t.height, t.width, maxPixels, path, error)) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samplesPerPixel);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planarConfig);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric) != 1) {
    error = fileMessage("tiff read error: no photometric interpretation", path);
    return false;
  }
  // JPEG-coded YCbCr: libtiff's JPEG codec can hand out RGB.
  if (t.photometric == PHOTOMETRIC_YCBCR && t.compression == COMPRESSION_JPEG &&
      TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1) {
    t.photometric = PHOTOMETRIC_RGB;
  }
  const bool grey = t.photometric == PHOTOMETRIC_MINISBLACK || t.photometric == PHOTOMETRIC_MINISWHITE;
  const bool rgb = t.photometric == PHOTOMETRIC_RGB;
  const bool sixteenBits = t.bitsPerSample == 16;
  const int channels = grey ? 1 : colour_channels;
  // At most one extra sample (alpha) beside the channels read: a header claiming more
  // would make every block as large as it likes (found by fuzzing).
  if (!(grey || rgb) || t.samplesPerPixel < channels || t.samplesPerPixel > channels + 1 ||
      (t.bitsPerSample != 8 && !sixteenBits) || t.sampleFormat != SAMPLEFORMAT_UINT) {
    error = fileMessage("unsupported TIFF image (photometric " + std::to_string(t.photometric) +
                            ", " + std::to_string(t.bitsPerSample) + " bits, " +
                            std::to_string(t.samplesPerPixel) + " samples per pixel, format " +
                            std::to_string(t.sampleFormat) + ")",
                        path);
    return false;
  }

  t.tiled = TIFFIsTiled(tif) != 0;
  std::uint64_t libtiffBlockBytes = 0;
  if (t.tiled) {
    if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &t.blockWidth) != 1 ||
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &t.blockHeight) != 1) {
      error = fileMessage("tiff read error: no tile size", path);
      return false;
    }
    libtiffBlockBytes = TIFFTileSize64(tif);
  } else {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    t.blockWidth = t.width;
    t.blockHeight = std::min(std::max<std::uint32_t>(rowsPerStrip, 1), t.height);
    libtiffBlockBytes = TIFFStripSize64(tif);
  }
  const bool separate = t.planarConfig == PLANARCONFIG_SEPARATE;
  const std::uint64_t bytesPerSample = sixteenBits ? 2 : 1;
  const std::uint64_t blockSamplesPerPixel = separate ? 1 : t.samplesPerPixel;
  const std::uint64_t blockBytes = static_cast<std::uint64_t>(t.blockWidth) * t.blockHeight *
                                   blockSamplesPerPixel * bytesPerSample;
  const std::uint64_t imageBytes = static_cast<std::uint64_t>(t.width) * t.height *
                                   t.samplesPerPixel * bytesPerSample;
  // libtiff's own size of a block is what gets allocated: a header can make it far larger
  // than the block's samples (found by fuzzing: 3 GB for a small image), so it is held to
  // them too.
  if (t.blockWidth == 0 || t.blockHeight == 0 || libtiffBlockBytes < blockBytes ||
      blockBytes > imageBytes + tiff_block_slack ||
      libtiffBlockBytes > 2 * blockBytes + tiff_block_slack) {
    error = fileMessage("tiff read error: bad " + std::string(t.tiled ? "tile" : "strip") +
                            " size " + std::to_string(t.blockWidth) + " x " +
                            std::to_string(t.blockHeight),
                        path);
    return false;
  }

  if (grey) image.initUChar(t.height, t.width);
  else image.init3UChar(t.height, t.width);
  unsigned char** planes[colour_channels] = {image.ucharGray, nullptr, nullptr};
  if (rgb) {
    planes[0] = image.ucharRed;
    planes[1] = image.ucharGreen;
    planes[2] = image.ucharBlue;
  }
  const bool inverted = t.photometric == PHOTOMETRIC_MINISWHITE;
  std::vector<unsigned char> block(static_cast<std::size_t>(libtiffBlockBytes));
  const tmsize_t blockSize = static_cast<tmsize_t>(block.size());
  // Separate planes are read one sample at a time; interleaved ones all at once.
  const int passes = separate ? channels : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const auto sample = static_cast<std::uint16_t>(pass);
    for (std::uint32_t y0 = 0; y0 < t.height; y0 += t.blockHeight) {
      for (std::uint32_t x0 = 0; x0 < t.width; x0 += t.blockWidth) {
        const tmsize_t got =
            t.tiled ? TIFFReadTile(tif, block.data(), x0, y0, 0, sample)
                    : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, sample), block.data(), blockSize);
        if (got < 0) return libtiffFailure();
        const std::uint32_t rows = std::min(t.blockHeight, t.height - y0);
        const std::uint32_t columns = std::min(t.blockWidth, t.width - x0);
        for (std::uint32_t r = 0; r < rows; ++r) {
          for (int k = separate ? pass : 0; k < (separate ? pass + 1 : channels); ++k) {
            unsigned char* out = planes[k][y0 + r] + x0;
            const std::size_t first = (static_cast<std::size_t>(r) * t.blockWidth) * blockSamplesPerPixel +
                                      (separate ? 0 : static_cast<std::size_t>(k));
            for (std::uint32_t c = 0; c < columns; ++c) {
              const unsigned char v = blockSample(block.data(), first + c * blockSamplesPerPixel, sixteenBits);
              out[c] = inverted ? static_cast<unsigned char>(255 - v) : v;
            }
          }
        }
      }
    }
  }
  return true;
}

}  // namespace regdesc::codec
