// ImageContent: an image held as one grey plane or three colour planes (red, green,
// blue) of unsigned 8-bit or float samples. Every image operation of the library reads
// and writes these planes directly, as plane[row][column] or plane[0][i] over the
// whole image. Sizes are given as (rows, columns); positions as (x, y) = (column, row).
#pragma once

#include <cstdint>

namespace regdesc {

// The largest image, in pixels, that the file reader accepts unless told otherwise:
// 2^28. Larger files are refused before anything is allocated, so that a small
// compressed file cannot make a run take gigabytes.
constexpr std::uint64_t default_max_image_pixels = std::uint64_t{1} << 28;

// Buffer kinds: which planes exist. The numbers appear in messages.
enum BufferType : unsigned {
  BUF_NONE = 0,
  BUF_UCHAR = 1,
  BUF_FLOAT = 2,
  BUF_FLOAT_UCHAR = 3,  // float grey plane with an 8-bit copy made for writing
  BUF_3UCHAR = 5,
  BUF_3FLOAT = 8,
};

class ImageContent {
 public:
  unsigned width = 0;   // columns
  unsigned height = 0;  // rows
  unsigned size = 0;    // width * height, samples per plane
  unsigned bufferType = BUF_NONE;

  float** floatGray = nullptr;
  float** floatRed = nullptr;
  float** floatGreen = nullptr;
  float** floatBlue = nullptr;
  unsigned char** ucharGray = nullptr;
  unsigned char** ucharRed = nullptr;
  unsigned char** ucharGreen = nullptr;
  unsigned char** ucharBlue = nullptr;

  // An empty image (BUF_NONE).
  ImageContent();
  // kind is exactly "uchar", "float", "3uchar" or "3float"; anything else leaves the
  // image empty. Samples are not cleared.
  ImageContent(unsigned rows, unsigned columns, const char* kind);
  // As above, then set(value).
  ImageContent(unsigned rows, unsigned columns, const char* kind, float value);
  // A copy of a grey image (BUF_FLOAT or BUF_UCHAR); other kinds give an empty image.
  explicit ImageContent(ImageContent* other);
  // Loads an image file of any format readImageFile reads (image_files.h); empty on
  // failure, with readImageFile's error line on standard error. A file that cannot be
  // opened also prints verif_format's lines, and one of no known format prints
  // "unrecognize image format: PATH" on standard error. A PNG whose colour type is
  // neither grey (0) nor RGB (2) prints "Attention! strange color type N" on standard
  // output (and is read: palettes become RGB, alpha is dropped). An image of more than
  // maxPixels pixels is refused with "image too large: W x H pixels, limit N: PATH".
  explicit ImageContent(const char* path, std::uint64_t maxPixels = default_max_image_pixels);
  ~ImageContent();

  // Exchanges the planes, sizes and kinds of two images.
  void swap(ImageContent& other) noexcept;

  ImageContent(const ImageContent&) = delete;
  ImageContent& operator=(const ImageContent&) = delete;

  // Allocate the planes of a kind with (rows, columns); samples are not cleared. They
  // do not release planes already there: call them on an empty image.
  void initUChar(unsigned rows, unsigned columns);
  void initFloat(unsigned rows, unsigned columns);
  void init3UChar(unsigned rows, unsigned columns);
  void init3Float(unsigned rows, unsigned columns);

  // BUF_FLOAT: every sample becomes value. BUF_UCHAR: the low byte of value truncated
  // toward zero. Other kinds: nothing.
  void set(float value);
  // Copies the samples of an image of the same size, converting between kinds.
  void set(ImageContent* other);
  // Fills this BUF_3UCHAR image from three grey images.
  void set(ImageContent* r, ImageContent* g, ImageContent* b);
  // Writes this image into three BUF_FLOAT images.
  void get(ImageContent* r, ImageContent* g, ImageContent* b);

  // Kind conversions; each does nothing unless the image is of its source kind.
  void toGRAY();      // BUF_3UCHAR -> BUF_UCHAR, (R + G + B) / 3 truncated
  void toCOLOR();     // BUF_UCHAR -> BUF_3UCHAR
  void char2float();  // BUF_UCHAR -> BUF_FLOAT
  void float2char();  // BUF_FLOAT -> BUF_FLOAT_UCHAR (adds an 8-bit copy)
  void releaseUCharCopy();  // BUF_FLOAT_UCHAR -> BUF_FLOAT (drops that copy again)

  // Grey-level operations on BUF_UCHAR and BUF_FLOAT images.
  void normalize(float min, float max);
  void normalize();
  void flipH();
  void flipV();

  // Colour-space conversions of the three float planes (BUF_3FLOAT).
  void RGB2xyY();
  void RGB2rgb();
  void RGB2lbrg();

  // Image files (image_files.cpp). These print their failures; image_files.h has forms
  // that return them. writePNG: grey kinds as colour type 0, BUF_3UCHAR as colour type
  // 2; a float image through float2char, its 8-bit copy released afterwards.
  void writePNG(const char* path);
  void writePGM(const char* path, unsigned char* data, const char* comment);
  void write(const char* path, const char* comment);
  void write(const char* path);
  void writeR(const char* path);
  void writeG(const char* path);
  void writeB(const char* path);

  // Patch extraction and resampling (patch.cpp). This image's sizes define the patch.
  void crop(ImageContent* source, int x, int y, const char* mode);
  void crop(ImageContent* source, int x, int y);
  float getValue(float x, float y);
  void interpolate(ImageContent* source, float x, float y, float a11, float a12, float a21,
                   float a22);
  void interpolate(ImageContent* source, float x, float y, float sx, float sy, float angle);
  void scale(ImageContent* source, float fx, float fy);

 private:
  void releasePlanes();
};

// Format of an image file by its first bytes: 4 PNG, 1 "P5", 2 "Pg", 3 "P6", 5 JPEG,
// 6 TIFF, 7 "P2", 8 "P3", 0 unknown (image_files.h names the codes). A file that cannot
// be opened prints a line break, 21 backslashes and "Unable to open PATH" on standard
// output and gives 0.
int verif_format(const char* path);

}  // namespace regdesc
