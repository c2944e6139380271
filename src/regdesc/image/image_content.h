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

  // Grey-level operations on BUF_UCHAR and BUF_FLOAT images; other kinds are left alone.
  // normalize(min, max) maps [min, max] linearly onto [0, 255]: each sample is clamped
  // into [min, max], then (v - min) * 255 / (max - min) in float (0 everywhere when
  // max <= min). A float image keeps the result. In an 8-bit image the clamped value is
  // truncated to an integer first, and the result is stored as the low byte of its
  // integer part (0 when not finite).
  void normalize(float min, float max);
  // normalize(min, max) with the image's own smallest and largest samples; nothing for
  // an image without samples.
  void normalize();
  void flipH();  // mirrors every row (column c <-> width - 1 - c)
  void flipV();  // mirrors the row order (row r <-> height - 1 - r)

  // Colour-space conversions of the three float planes (BUF_3FLOAT).
  void RGB2xyY();
  void RGB2rgb();
  void RGB2lbrg();

  // Image files (image_files.cpp). These print their failures; image_files.h has forms
  // that return them. A float grey image is written through an 8-bit copy (float2char:
  // samples truncated when all lie in [0, 255], otherwise scaled from [min, max] onto
  // [0, 255] with a line on standard output); the copy is released again afterwards
  // except by writePGM. Nothing is written, silently, for an empty image (BUF_NONE) or a
  // null path. A file that can't be created prints "Enable to open <path>" on standard
  // error and leaves the image as it was.
  //
  // PNG, 8 bits per sample: grey for BUF_UCHAR and BUF_FLOAT (colour type 0), RGB for
  // BUF_3UCHAR (colour type 2); other kinds are named on standard output and nothing is
  // written. An image without rows or columns prints a line on standard error and
  // writes nothing. A libpng failure while writing prints "setjmp error...  " and
  // returns.
  void writePNG(const char* path);
  // Binary PGM ("P5", maxval 255) of width x height bytes taken from data, row by row,
  // after the header "P5\n# <comment>\n<width> <height>\n255\n". The image (8-bit,
  // float or colour) gives only the size; a null data writes nothing. A write that
  // does not reach the file prints "write error: <path>" on standard error.
  void writePGM(const char* path, unsigned char* data, const char* comment);
  // PGM of the grey plane for BUF_UCHAR and BUF_FLOAT, PPM ("P6", interleaved RGB) for
  // BUF_3UCHAR, with the header comment "# <comment>"; other kinds write nothing.
  void write(const char* path, const char* comment);
  // write(path, "# comments").
  void write(const char* path);
  // One colour plane of a BUF_3UCHAR image as a PGM with an empty comment; any other
  // kind (except BUF_NONE, which stays silent) prints "wrong buffer type <kind>" on
  // standard output and writes nothing.
  void writeR(const char* path);
  void writeG(const char* path);
  void writeB(const char* path);

  // Patch extraction and resampling (patch.cpp). This image (the patch or destination)
  // is allocated by the caller; its kind and sizes define what is filled. Positions are
  // (x, y) = (column, row) of the source in its own sample units; the source and this
  // image must be different images. No operation reports an error.
  //
  // crop: cuts a width x height patch whose sample (r, c) lies over source sample
  // (y - height / 2 + r, x - width / 2 + c) (integer halves), for patch kinds BUF_FLOAT,
  // BUF_UCHAR and BUF_3UCHAR reading the same planes of the source; other kinds, a null
  // source or an empty patch: nothing happens. Outside the source, an 8-bit or colour
  // patch keeps its own samples; a float patch is filled by mode: "mirror" reflects the
  // copied part about its edge samples, "aver" gives each band the most frequent integer
  // value 0..255 of the copied border next to it (ties to the smaller value), anything
  // else (and every mode when the window misses the source) replicates the nearest
  // source sample. A source without samples or without the patch's planes sets the
  // patch to 0. The three-argument form is edge replication.
  void crop(ImageContent* source, int x, int y, const char* mode);
  void crop(ImageContent* source, int x, int y);
  // Bilinear value of the float grey plane at (x, y), in float. Along the last column or
  // row only the other direction is interpolated and (width - 1, height - 1) is the last
  // sample itself; every position beyond them or negative, and an image without a float
  // grey plane, gives 0.
  float getValue(float x, float y);
  // Affine resampling of the source's float grey plane into this float image: sample
  // (hh + i, hw + j), i in -hh..hh and j in -hw..hw, is the source at
  // X = x + a11 j + a12 i, Y = y + a21 j + a22 i (column offset j, row offset i), bilinear
  // where all four neighbours exist, otherwise the nearest sample clamped into the
  // source. hw = width / 2, less 1 for an even width (likewise hh), so an even side
  // leaves its last column or row untouched. A source without samples sets this image
  // to 0; an image without a float plane is left alone.
  void interpolate(ImageContent* source, float x, float y, float a11, float a12, float a21,
                   float a22);
  // The same with a scaled rotation: angle in degrees, a column step moves 1 / sx along
  // (cos, -sin) and a row step 1 / sy along (sin, cos) in the source (cosine and sine in
  // double, each matrix element rounded once to float).
  void interpolate(ImageContent* source, float x, float y, float sx, float sy, float angle);
  // This float image's sample (r, c) becomes the source's float grey plane at
  // X = c fx, Y = r fy (factors in source samples per destination sample): bilinear
  // inside, linear along the last column or row, and the nearest sample clamped into the
  // source beyond the last (or before the first, for negative factors). A source
  // without samples sets this image to 0.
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
