// Image files read into and written from ImageContent, in forms that return their
// failure as one line naming the file instead of printing it. The format of an input
// file is decided by its first bytes, never by its name (see verif_format).
//
// Formats read:
//   PNG   grey and RGB, 1 to 16 bits; palette images become RGB; an alpha channel
//         (grey + alpha, RGBA, or palette transparency) is dropped: the colour samples
//         are kept as stored, not composed over any background.
//   JPEG  grey and colour (YCbCr or RGB) through libjpeg; CMYK and YCCK are refused.
//         Any libjpeg warning that means lost or corrupt data (a file cut short, a bad
//         Huffman code) makes the read fail rather than return a patched image.
//   TIFF  first page only; 8- and 16-bit unsigned samples, grey (min-is-black or
//         min-is-white) and RGB, strips or tiles, interleaved or separate planes, any
//         compression libtiff decodes; extra samples (alpha) are dropped; JPEG-coded
//         YCbCr is read as RGB. Palette, CMYK, Lab, float and 1-bit images are refused.
//   PGM/PPM binary ("P5", "Pg", "P6") and ASCII ("P2", "P3").
// Grey files give a BUF_UCHAR image, colour files a BUF_3UCHAR image.
//
// Samples deeper than 8 bits: a sample v of a format with maximum value M becomes
// round(v * 255 / M) (so a 16-bit sample becomes round(v / 257)); a netpbm sample above
// its maxval becomes 255. Netpbm files with a maxval of at most 255 keep their values
// as they are (no rescaling): binary bytes are the samples, ASCII values above maxval
// are refused.
//
// Every format checks the image size against the pixel limit from its header, before
// any sample is allocated.
#pragma once

#include <cstdint>
#include <string>

#include <regdesc/image/image_content.h>

namespace regdesc {

// Format codes of verif_format.
constexpr int image_format_unknown = 0;
constexpr int image_format_pgm = 1;        // "P5"
constexpr int image_format_pgm_g = 2;      // "Pg", read as "P5"
constexpr int image_format_ppm = 3;        // "P6"
constexpr int image_format_png = 4;        // the PNG signature
constexpr int image_format_jpeg = 5;       // FF D8 FF
constexpr int image_format_tiff = 6;       // "II*\0", "MM\0*" (BigTIFF: "II+\0", "MM\0+")
constexpr int image_format_ascii_pgm = 7;  // "P2"
constexpr int image_format_ascii_ppm = 8;  // "P3"

// The format of a file from its first bytes (count of them available at head). Fewer
// than 4 bytes are never an image.
int imageFormatOfBytes(const unsigned char* head, std::size_t count);

// Reads the image file at path into image. On success image holds the file's image
// (its old planes released) and true is returned. On failure image is unchanged, error
// holds one line naming the file (no end of line), and nothing is printed. An image of
// more than maxPixels pixels is refused before its samples are allocated.
bool readImageFile(const char* path, ImageContent& image, std::string& error,
                   std::uint64_t maxPixels = default_max_image_pixels);

// Encodes image as an 8-bit PNG appended to bytes: grey kinds as colour type 0,
// BUF_3UCHAR as colour type 2, no interlace. A BUF_FLOAT image is written through the
// 8-bit mapping of float2char (truncation when its samples lie in 0 .. 255, else
// stretched from its minimum and maximum), without float2char's message; the image is
// not changed. False with a one-line error for BUF_NONE, BUF_3FLOAT, an image without
// pixels or an encoder failure; bytes then hold an unspecified prefix.
bool encodePng(const ImageContent& image, std::string& bytes, std::string& error);

// Writes image to path as encodePng encodes it. False with a one-line error naming the
// file when the image cannot be encoded, the file cannot be opened or not all of it is
// written (a full disk); a file that was opened may then hold a part of the image.
bool writePngFile(const ImageContent& image, const char* path, std::string& error);

// Writes image to path as binary PGM (grey kinds, "P5") or PPM (BUF_3UCHAR, "P6") with
// the header lines of the printing writers: the magic, "# " followed by comment, width
// and height, "255". A BUF_FLOAT image goes through the 8-bit mapping of encodePng, the
// image unchanged. False with a one-line error naming the file for an unwritable kind,
// an image without pixels, a file that cannot be opened or a write that fails.
bool writeNetpbmFile(const ImageContent& image, const char* path, const char* comment,
                     std::string& error);

}  // namespace regdesc
