// Tests of reading and writing PNG, PGM and PPM files. Every fixture is made here:
// netpbm files from literal bytes, PNG files through libpng, each under a temporary
// path unique to the test and the process (tests run in parallel).
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/image/image_file_test_util.h>

namespace regdesc {
namespace {

using test::asString;
using test::Bytes;
using test::isEmpty;
using test::plane;
using test::PngFixture;
using test::readFile;
using test::tempPath;
using test::writeFile;
using test::writeFixturePng;

// An 8-bit grey 3 x 2 fixture (3 columns, 2 rows).
PngFixture greyFixture() {
  // Bit depth and colour type are left at the fixture's defaults, which the tests below rely on
  // being 8-bit grey.
  PngFixture f;
  f.width = 3;
  f.height = 2;
  // The six samples differ and include both extremes, so a swapped row, a shifted column or a
  // clipped value changes the plane that is compared.
  f.rows = {{0, 128, 255}, {7, 200, 31}};
  return f;
}

// Loads path, capturing both streams.
struct Loaded {
  // Kept apart from err because the tests also check which stream a message goes to: the text for
  // an unopenable file and the colour-type notice belong here, the failure line in err.
  std::string out;
  std::string err;
};

// The constructor runs between the start and the end of both captures, so whatever it prints lands
// in the result. The new image is handed out through the pointer and belongs to the caller, who
// must delete it. GoogleTest allows one capture per stream at a time, so this must not be called
// while another capture is open.
Loaded load(const std::string& path, ImageContent** image) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  *image = new ImageContent(path.c_str());
  Loaded loaded;
  // Fetching the text also ends the capture. Both are ended before returning, so messages of later
  // failed expectations reach the console again.
  loaded.out = testing::internal::GetCapturedStdout();
  loaded.err = testing::internal::GetCapturedStderr();
  return loaded;
}

// The expected text is a blank line, a rule of 21 backslashes (the escape '\\' is one character)
// and the message with the path exactly as it was passed in.
std::string cannotOpenText(const std::string& path) {
  return "\n" + std::string(21, '\\') + "\nUnable to open " + path + "\n";
}

// ------------------------------------------------------------------------------------
// verif_format

TEST(VerifFormat, DecidesByTheFirstBytes) {
  struct Case {
    const char* name;
    // A std::string and not a char pointer, because some of the signatures contain zero bytes.
    std::string bytes;
    int expected;
  };
  // Literals with an embedded zero byte need the explicit length: without it "MM\0*" would shrink
  // to two bytes and "II*\0" to three. The rows giving 0 mark the borders: "P5\n" has a known
  // magic but fewer than four bytes, and ff d8 is not enough for JPEG unless the third byte fits
  // too.
  const Case cases[] = {
      {"png", std::string("\x89PNG\r\n\x1a\n", 8), 4},
      {"pgm", "P5\n1 1\n255\n\x01", 1},
      {"pgm_g", "Pg\n1 1\n255\n\x01", 2},
      {"ppm", "P6\n1 1\n255\n\x01\x02\x03", 3},
      {"ascii_pgm", "P2\n1 1\n255\n1\n", 7},
      {"ascii_ppm", "P3\n1 1\n255\n1 2 3\n", 8},
      {"jpeg", std::string("\xff\xd8\xff\xe0", 4), 5},
      {"tiff_intel", std::string("II*\0", 4), 6},
      {"tiff_motorola", std::string("MM\0*", 4), 6},
      {"bigtiff", std::string("II+\0", 4), 6},
      {"jpeg_two_bytes_then_other", std::string("\xff\xd8\x00\x00", 4), 0},
      {"bitmap_pbm", "P4\n1 1\n\x80", 0},
      {"gif", "GIF89a", 0},
      {"three_bytes", "P5\n", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(c.name);
    writeFile(path, c.bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(verif_format(path.c_str()), c.expected);
    // An unrecognised file is silent here as well; the only text expected from this function is
    // the one for a file it cannot open, tested next.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::filesystem::remove(path);
  }
}

TEST(VerifFormat, MissingFilePrintsTheRuleAndReturnsZero) {
  // The path is never written, so opening it must fail. The result 0 is the same as for unknown
  // bytes, which leaves the printed text as the sole difference between the two cases.
  const std::string path = tempPath("missing.pgm");
  testing::internal::CaptureStdout();
  EXPECT_EQ(verif_format(path.c_str()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), cannotOpenText(path));
}

// ------------------------------------------------------------------------------------
// Reading: messages for files that cannot be used

TEST(ImageContentFile, MissingFileGivesBothMessagesAndAnEmptyImage) {
  const std::string path = tempPath("missing.png");
  ImageContent* image = nullptr;
  const Loaded loaded = load(path, &image);
  // Two messages on two streams: the failed open is reported on standard output, and the
  // constructor then adds its own line on standard error.
  EXPECT_EQ(loaded.out, cannotOpenText(path));
  EXPECT_EQ(loaded.err, "unrecognize image format: " + path + "\n");
  EXPECT_TRUE(isEmpty(*image));
  delete image;
}

TEST(ImageContentFile, FolderIsNotAFile) {
  // On Linux a directory can be opened for reading with fopen and fails only when it is read, so a
  // check of the open alone would not give the message expected here.
  const std::string folder = testing::TempDir();
  ImageContent* image = nullptr;
  const Loaded loaded = load(folder, &image);
  EXPECT_EQ(loaded.out, cannotOpenText(folder));
  EXPECT_EQ(loaded.err, "unrecognize image format: " + folder + "\n");
  EXPECT_TRUE(isEmpty(*image));
  delete image;
}

TEST(ImageContentFile, UnrecognisedBytesGiveAnEmptyImage) {
  const std::string path = tempPath("text.pgm");
  // The name ends in .pgm but the content decides. The file opens, so unlike the missing file it
  // leaves standard output empty.
  writeFile(path, "hello world\n");
  ImageContent* image = nullptr;
  const Loaded loaded = load(path, &image);
  EXPECT_EQ(loaded.out, "");
  EXPECT_EQ(loaded.err, "unrecognize image format: " + path + "\n");
  EXPECT_TRUE(isEmpty(*image));
  delete image;
  std::filesystem::remove(path);
}

// Every bad netpbm file gives exactly one line on standard error, nothing on standard
// output and an empty image, without allocating what the header promises.
TEST(ImageContentFile, BadNetpbmFilesGiveOneLineAndAnEmptyImage) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;  // the line, before ": " and the path
  };
  // The sizes sit on both sides of each check. 60000 x 60000 = 3.6e9 still fits 32 bits and fails
  // the pixel limit; 16000 x 16000 = 256000000 passes the limit of 268435456 and fails on the file
  // length; 65536 x 65537 exceeds 2^32 and would wrap to 65536; 4294967297 would wrap to 1.
  // Rasters are short by a byte or more: 2 x 2 colour needs 12 bytes and has 11, and 2 x 1 at 16
  // bits needs 4 and has 3.
  const Case cases[] = {
      {"truncated_raster", "P5\n4 4\n255\n" + std::string(10, '\x11'), "image file too short for 4 x 4"},
      {"truncated_ppm", "P6\n2 2\n255\n" + std::string(11, '\x11'), "image file too short for 2 x 2"},
      {"huge_dimensions", "P5\n60000 60000\n255\n" + std::string(16, '\x11'),
       "image too large: 60000 x 60000 pixels, limit 268435456"},
      {"short_below_limit", "P5\n16000 16000\n255\n" + std::string(16, '\x11'),
       "image file too short for 16000 x 16000"},
      {"product_overflows", "P5\n65536 65537\n255\n" + std::string(16, '\x11'),
       "invalid image size 65536 x 65537"},
      {"side_beyond_32_bits", "P5\n4294967297 1\n255\n" + std::string(16, '\x11'),
       "invalid image size 4294967297 x 1"},
      {"zero_width", "P5\n0 3\n255\n\x01\x02\x03", "invalid image size 0 x 3"},
      {"negative_height", "P5\n3 -1\n255\n\x01\x02\x03", "invalid image size 3 x -1"},
      {"comment_after_width", "P5\n3 # no comment here\n2 255\n" + std::string(6, '\x01'),
       "invalid image size 3 x #"},
      {"maxval_beyond_16_bits", "P5\n1 1\n65536\n\x01\x02\x03", "unsupported maxval 65536"},
      {"truncated_16_bit_raster", "P5\n2 1\n65535\n\x01\x02\x03", "image file too short for 2 x 1"},
      {"zero_maxval", "P5\n1 1\n0\n\x01", "unsupported maxval 0"},
      {"header_cut", "P5\n3 3\n", "truncated image header"},
      {"only_comments", "P5\n# one\n# two\n", "truncated image header"},
      {"three_bytes", "P5\n", "unrecognize image format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(c.name);
    writeFile(path, c.bytes);
    ImageContent* image = nullptr;
    const Loaded loaded = load(path, &image);
    EXPECT_EQ(loaded.out, "");
    // The same shape holds for each case: reason, colon, path, one line end. The whole text is
    // compared, so a second line would fail the test too.
    const std::string expected = c.message + std::string(": ") + path + "\n";
    EXPECT_EQ(loaded.err, expected);
    EXPECT_TRUE(isEmpty(*image));
    delete image;
    std::filesystem::remove(path);
  }
}

// Images above the pixel limit are refused from their header, before their samples are
// read or allocated; an image of exactly the limit is read. The limit counts pixels,
// whatever the number of channels.
TEST(ImageContentFile, PixelLimitIsCheckedBeforeReading) {
  const std::string pgm = tempPath("limit.pgm");
  const std::string ppm = tempPath("limit.ppm");
  const std::string png = tempPath("limit.png");
  writeFile(pgm, "P5\n3 2\n255\n" + std::string(6, '\x07'));
  writeFile(ppm, "P6\n3 2\n255\n" + std::string(18, '\x07'));
  // The PNG holds the same 3 x 2 pixels, so one expected message serves all three files.
  ASSERT_TRUE(writeFixturePng(png, greyFixture()));  // 3 x 2 as well
  for (const std::string& path : {pgm, ppm, png}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Six pixels against a limit of 5 is one too many. The PPM shows the unit: it has 18 samples,
    // yet is reported as 3 x 2 pixels and accepted below with a limit of 6.
    ImageContent refused(path.c_str(), 5);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "image too large: 3 x 2 pixels, limit 5: " + path + "\n");
    EXPECT_TRUE(isEmpty(refused));
    // The limit is inclusive. The same file is read again with the limit equal to its pixel count,
    // so the refusal above cannot have come from the file itself.
    ImageContent accepted(path.c_str(), 6);
    EXPECT_EQ(accepted.size, 6u);
  }
  // The default limit is 2^28 pixels: 16385 x 16384 is refused from a header alone.
  writeFile(pgm, "P5\n16385 16384\n255\n");
  // 16385 x 16384 = 268451840, which is 16384 pixels above 2^28. As the file has no raster at all,
  // the message also proves the order: the limit is checked before the file length, otherwise this
  // would be reported as too short.
  ImageContent* image = nullptr;
  const Loaded loaded = load(pgm, &image);
  EXPECT_EQ(loaded.err, "image too large: 16385 x 16384 pixels, limit 268435456: " + pgm + "\n");
  delete image;
  for (const std::string& path : {pgm, ppm, png}) std::filesystem::remove(path);
}

// ------------------------------------------------------------------------------------
// Reading PGM and PPM

TEST(ImageContentFile, PgmWithTwoCommentLinesIsRead) {
  const std::string path = tempPath("comments.pgm");
  // Two comment lines of different length stand between the magic and the width, so the reader has
  // to skip to each line's end and do so repeatedly.
  writeFile(path, "P5\n# made by hand\n#second line, longer than the first\n3 2\n255\n"
                  "\x01\x02\x03\x04\x05\x06");
  ImageContent* image = nullptr;
  const Loaded loaded = load(path, &image);
  EXPECT_EQ(loaded.out + loaded.err, "");
  // An assertion and not an expectation: with another buffer type the grey plane may be missing,
  // and the lines below would index it.
  ASSERT_EQ(image->bufferType, BUF_UCHAR);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->size, 6u);
  EXPECT_EQ(plane(image->ucharGray, 2, 3), (Bytes{1, 2, 3, 4, 5, 6}));
  // Checks the row pointers themselves: row 1 must start width = 3 samples after row 0, at the
  // value 4.
  EXPECT_EQ(image->ucharGray[1][0], 4);
  delete image;
  std::filesystem::remove(path);
}

// maxval is not used for scaling: the bytes, also those above maxval, are the samples.
// "Pg" is read exactly like "P5". Bytes that look like white space or line ends belong
// to the raster once the maxval's line has ended.
TEST(ImageContentFile, PgmBytesAreReadAsTheyAre) {
  // The 200 and 255 lie above the maxval of 100 used below, and the newline, space and carriage
  // return would be lost if the reader skipped white space inside the raster.
  const Bytes raster = {0, 100, 200, '\n', ' ', 255, '\r', 9};
  for (const char* magic : {"P5", "Pg"}) {
    SCOPED_TRACE(magic);
    const std::string path = tempPath(std::string(magic) + ".pgm");
    // 4 x 2 pixels take eight bytes; the text after them must be ignored, not refused. asString
    // keeps the leading zero byte, at which a C string would end.
    writeFile(path, std::string(magic) + "\n4 2\n100\n" + asString(raster) + "trailing bytes");
    ImageContent* image = nullptr;
    const Loaded loaded = load(path, &image);
    EXPECT_EQ(loaded.out + loaded.err, "");
    ASSERT_EQ(image->bufferType, BUF_UCHAR);
    EXPECT_EQ(image->width, 4u);
    EXPECT_EQ(image->height, 2u);
    EXPECT_EQ(plane(image->ucharGray, 2, 4), raster);
    delete image;
    std::filesystem::remove(path);
  }
}

TEST(ImageContentFile, PpmBytesGoToRedGreenBlue) {
  const std::string path = tempPath("colour.ppm");
  // The first red sample is 0x0a, which is also a newline. The reader may therefore drop just one
  // white-space byte after the maxval; skipping a run of them would shift all samples by one. In
  // decimal the bytes are 10 20 30 and 40 50 60, one pixel each.
  writeFile(path, "P6 2 1 255\n\x0a\x14\x1e\x28\x32\x3c");
  ImageContent* image = nullptr;
  const Loaded loaded = load(path, &image);
  EXPECT_EQ(loaded.out + loaded.err, "");
  ASSERT_EQ(image->bufferType, BUF_3UCHAR);
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 1u);
  EXPECT_EQ(plane(image->ucharRed, 1, 2), (Bytes{10, 40}));
  EXPECT_EQ(plane(image->ucharGreen, 1, 2), (Bytes{20, 50}));
  EXPECT_EQ(plane(image->ucharBlue, 1, 2), (Bytes{30, 60}));
  delete image;
  std::filesystem::remove(path);
}

// ------------------------------------------------------------------------------------
// Reading PNG

struct PngReadCase {
  const char* name;
  PngFixture fixture;
  // Decides which planes the test compares: BUF_UCHAR uses red alone, BUF_3UCHAR all three.
  unsigned expectedKind;
  Bytes red;  // grey plane for BUF_UCHAR
  Bytes green;
  Bytes blue;
  // Text expected even though the read succeeds: colour types other than plain grey and RGB are
  // announced on standard output.
  std::string out;  // standard output
};

// Builds the table in code because many fixtures need several fields set. Each fixture is copied
// into its case, so f can be changed and reused afterwards.
std::vector<PngReadCase> pngReadCases() {
  std::vector<PngReadCase> cases;
  {
    PngReadCase c{"grey8", greyFixture(), BUF_UCHAR, {0, 128, 255, 7, 200, 31}, {}, {}, ""};
    cases.push_back(c);
  }
  {
    PngFixture f;
    f.width = 2;
    f.height = 2;
    f.colorType = PNG_COLOR_TYPE_RGB;
    // Rows are interleaved: 1 2 3 is the first pixel and 4 5 6 the second, so the red plane begins
    // 1, 4.
    f.rows = {{1, 2, 3, 4, 5, 6}, {250, 251, 252, 0, 9, 99}};
    cases.push_back({"rgb8", f, BUF_3UCHAR, {1, 4, 250, 0}, {2, 5, 251, 9}, {3, 6, 252, 99}, ""});
  }
  {
    // A 16-bit sample v becomes round(v / 257): 0x1234 = 4660 -> 18.13, 0x00ff -> 0.99.
    PngFixture f;
    f.width = 3;
    f.height = 1;
    f.bitDepth = 16;
    // PNG stores 16-bit samples high byte first. The last one, 0x00ff, tells rounding from
    // dropping the low byte: rounding gives 1, the high byte alone would give 0.
    f.rows = {{0x12, 0x34, 0xff, 0xff, 0x00, 0xff}};
    cases.push_back({"grey16", f, BUF_UCHAR, {18, 255, 1}, {}, {}, ""});
  }
  {
    // 0xa001 = 40961 -> 159.4, 0xb002 -> 175.3, 0xc003 -> 191.3; 0x01fe = 510 -> 1.98.
    PngFixture f;
    f.width = 1;
    f.height = 2;
    f.colorType = PNG_COLOR_TYPE_RGB;
    f.bitDepth = 16;
    // In the first row the rounded value is one below the high byte: 0xa001 gives 159 although
    // 0xa0 is 160. A reader that merely strips the low byte fails here.
    f.rows = {{0xa0, 1, 0xb0, 2, 0xc0, 3}, {0, 0xff, 1, 0xfe, 2, 0xfd}};
    cases.push_back({"rgb16", f, BUF_3UCHAR, {159, 1}, {175, 2}, {191, 3}, ""});
  }
  {
    // 1-bit grey: samples 0 and 1 become 0 and 255; rows are packed, high bit first.
    PngFixture f;
    f.width = 10;
    f.height = 1;
    f.bitDepth = 1;
    // Ten pixels fill one byte and two bits of the next: 1011 0000 01. The six bits left over are
    // padding and must not turn into pixels.
    f.rows = {{0b10110000, 0b01000000}};
    cases.push_back({"grey1", f, BUF_UCHAR, {255, 0, 255, 255, 0, 0, 0, 0, 0, 255}, {}, {}, ""});
  }
  {
    // 4-bit grey: v becomes 17 v.
    PngFixture f;
    f.width = 3;
    f.height = 1;
    f.bitDepth = 4;
    // Two samples per byte, high half first: 0, 15 and 8, then an unused half. 15 becomes 255 and
    // 8 becomes 136.
    f.rows = {{0x0f, 0x80}};
    cases.push_back({"grey4", f, BUF_UCHAR, {0, 255, 136}, {}, {}, ""});
    // A transparent grey value is not turned into an alpha channel.
    f.greyTransparency = true;
    // The case pushed before holds its own copy of the fixture, so setting the flag affects this
    // one alone. The expected plane is the same.
    cases.push_back({"grey4_trns", f, BUF_UCHAR, {0, 255, 136}, {}, {}, ""});
  }
  {
    // A palette image becomes RGB; the colour-type message stays.
    PngFixture f;
    f.width = 3;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_PALETTE;
    f.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    // The indices are out of order, so 2, 0, 1 must fetch the colours 70 80 90, then 10 20 30,
    // then 40 50 60; the raw indices would not pass.
    f.rows = {{2, 0, 1}};
    cases.push_back({"palette8", f, BUF_3UCHAR, {70, 10, 40}, {80, 20, 50}, {90, 30, 60},
                     "Attention! strange color type 3\n"});
  }
  {
    PngFixture f;
    f.width = 5;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_PALETTE;
    f.bitDepth = 2;
    f.palette = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // Four 2-bit indices per byte, high bits first: 0, 1, 2, 3, and then 2 from the second byte.
    // The red plane is thus 0, 1, 4, 7, 4.
    f.rows = {{0b00011011, 0b10000000}};
    cases.push_back({"palette2", f, BUF_3UCHAR, {0, 1, 4, 7, 4}, {0, 2, 5, 8, 5}, {0, 3, 6, 9, 6},
                     "Attention! strange color type 3\n"});
  }
  {
    // Transparency cannot be kept: the colours are.
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_PALETTE;
    f.palette = {{10, 20, 30}, {40, 50, 60}};
    f.transparency = {0, 128};
    // The second pixel uses palette entry 0, which is fully transparent, and must still come out
    // as 10 20 30 and not as a background colour.
    f.rows = {{1, 0}};
    cases.push_back({"palette_trns", f, BUF_3UCHAR, {40, 10}, {50, 20}, {60, 30},
                     "Attention! strange color type 3\n"});
  }
  {
    PngFixture f = greyFixture();
    // Interlaced rows arrive in several passes, so the image is complete only after the last pass;
    // the planes must equal those of the plain file.
    f.interlaced = true;
    cases.push_back({"interlaced", f, BUF_UCHAR, {0, 128, 255, 7, 200, 31}, {}, {}, ""});
  }
  {
    // Alpha is dropped, the colours are kept as stored; the colour-type message stays.
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_RGBA;
    // The first pixel has alpha 0 and the second 255. Both keep their colour, so samples are
    // neither multiplied by alpha nor blended.
    f.rows = {{1, 2, 3, 0, 40, 50, 60, 255}};
    cases.push_back({"rgba", f, BUF_3UCHAR, {1, 40}, {2, 50}, {3, 60}, "Attention! strange color type 6\n"});
  }
  {
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    f.rows = {{1, 2, 3, 4}};
    cases.push_back({"grey_alpha", f, BUF_UCHAR, {1, 3}, {}, {}, "Attention! strange color type 4\n"});
  }
  {
    // 0x0102 = 258 -> 1.004, 0x0304 = 772 -> 3.004, 0x0506 = 1286 -> 5.004.
    PngFixture f;
    f.width = 1;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_RGBA;
    f.bitDepth = 16;
    // Two bytes per sample, so this is a single pixel; its last pair, 7 and 8, is the alpha and
    // disappears.
    f.rows = {{1, 2, 3, 4, 5, 6, 7, 8}};
    cases.push_back({"rgba16", f, BUF_3UCHAR, {1}, {3}, {5}, "Attention! strange color type 6\n"});
  }
  {
    PngFixture f;
    f.width = 2;
    f.height = 1;
    f.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    f.bitDepth = 16;
    // Samples alternate grey and alpha. 0x8080 is 32896 = 128 x 257, so it converts to exactly
    // 128.
    f.rows = {{0xff, 0xff, 0, 0, 0x80, 0x80, 0xff, 0xff}};
    cases.push_back({"grey_alpha16", f, BUF_UCHAR, {255, 128}, {}, {}, "Attention! strange color type 4\n"});
  }
  return cases;
}

TEST(ImageContentFile, PngKindsBecomeEightBitGreyOrRgb) {
  for (const PngReadCase& c : pngReadCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(std::string(c.name) + ".png");
    ASSERT_TRUE(writeFixturePng(path, c.fixture));
    ImageContent* image = nullptr;
    const Loaded loaded = load(path, &image);
    EXPECT_EQ(loaded.out, c.out);
    EXPECT_EQ(loaded.err, "");
    // Must stop the test on a mismatch, since the planes read below exist just for the matching
    // kind.
    ASSERT_EQ(image->bufferType, c.expectedKind);
    if (c.expectedKind == BUF_NONE) {
      EXPECT_TRUE(isEmpty(*image));
    } else {
      EXPECT_EQ(image->width, c.fixture.width);
      EXPECT_EQ(image->height, c.fixture.height);
    }
    if (c.expectedKind == BUF_UCHAR) {
      EXPECT_EQ(plane(image->ucharGray, image->height, image->width), c.red);
    }
    if (c.expectedKind == BUF_3UCHAR) {
      EXPECT_EQ(plane(image->ucharRed, image->height, image->width), c.red);
      EXPECT_EQ(plane(image->ucharGreen, image->height, image->width), c.green);
      EXPECT_EQ(plane(image->ucharBlue, image->height, image->width), c.blue);
    }
    delete image;
    std::filesystem::remove(path);
  }
}

// A PNG cut anywhere after its signature gives one line on standard error (never
// libpng's own multi-line output on the console) and an empty image.
TEST(ImageContentFile, TruncatedPngGivesOneLineAndAnEmptyImage) {
  PngFixture f;
  f.width = 64;
  f.height = 64;
  for (unsigned r = 0; r < f.height; ++r) {
    Bytes row(f.width);
    // A varied pattern keeps the compressed data from shrinking to almost nothing, so that the cut
    // at half the file falls inside the image data.
    for (unsigned c = 0; c < f.width; ++c) row[c] = static_cast<unsigned char>((r * 37 + c * 11) ^ (r * c));
    f.rows.push_back(row);
  }
  const std::string fullPath = tempPath("full.png");
  ASSERT_TRUE(writeFixturePng(fullPath, f));
  const std::string whole = readFile(fullPath);
  ASSERT_GT(whole.size(), 100u);
  // The cuts leave the signature alone (8), a header chunk broken off after the width (20), half
  // the file, and a file without its last 12 bytes. Those are the closing IEND chunk: length, type
  // and checksum of 4 bytes each. All pixel data is then present, and the file is still refused.
  for (std::size_t keep : {std::size_t{8}, std::size_t{20}, whole.size() / 2, whole.size() - 12}) {
    SCOPED_TRACE(keep);
    const std::string path = tempPath("cut" + std::to_string(keep) + ".png");
    writeFile(path, whole.substr(0, keep));
    ImageContent* image = nullptr;
    const Loaded loaded = load(path, &image);
    EXPECT_EQ(loaded.out, "");
    // rfind with position 0 tests for a prefix. It also rules out empty text, which the next check
    // would let through because both of its sides would then be npos.
    EXPECT_EQ(loaded.err.rfind("png read error: ", 0), 0u) << loaded.err;
    EXPECT_EQ(loaded.err.find('\n'), loaded.err.size() - 1) << loaded.err;
    EXPECT_NE(loaded.err.find(path), std::string::npos);
    EXPECT_TRUE(isEmpty(*image));
    delete image;
    std::filesystem::remove(path);
  }
  std::filesystem::remove(fullPath);
}

// Rewrites the IHDR width and height of a PNG, with a correct chunk CRC.
std::string withHeaderSize(std::string png, png_uint_32 width, png_uint_32 height) {
  const std::size_t ihdrType = 12;  // signature (8) + chunk length (4)
  // PNG integers are big-endian: 15000 = 0x3a98 is written as 00 00 3a 98. The string was passed
  // by value, so the caller's bytes stay unchanged.
  auto put32 = [&](std::size_t at, png_uint_32 v) {
    for (int k = 0; k < 4; ++k) png[at + k] = static_cast<char>((v >> (24 - 8 * k)) & 0xff);
  };
  put32(ihdrType + 4, width);
  put32(ihdrType + 8, height);
  // The checksum covers the chunk type and its 13 data bytes but not the length field. It must be
  // computed after both sizes are in place, and goes right behind the data, at offset 29. With a
  // stale value libpng would reject the header before the size checks are reached.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + ihdrType), 4 + 13);
  put32(ihdrType + 4 + 13, static_cast<png_uint_32>(crc));
  return png;
}

// A header that promises far more pixels than the file can hold is refused before
// anything of that size is allocated.
TEST(ImageContentFile, PngHeaderBeyondTheFileIsRefused) {
  const std::string smallPath = tempPath("small.png");
  ASSERT_TRUE(writeFixturePng(smallPath, greyFixture()));
  const std::string small = readFile(smallPath);
  struct Case {
    const char* name;
    png_uint_32 width, height;
    std::string message;
  };
  // Each size reaches a different check: 15000 x 15000 = 225000000 is below the limit but far
  // beyond the few bytes present, 60000 x 60000 is above the limit but fits 32 bits, and 70000 x
  // 70000 = 4.9e9 does not fit.
  const Case cases[] = {
      {"huge", 15000, 15000, "image file too short for 15000 x 15000"},
      {"above_pixel_limit", 60000, 60000, "image too large: 60000 x 60000 pixels, limit 268435456"},
      {"overflow", 70000, 70000, "invalid image size 70000 x 70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(std::string(c.name) + ".png");
    writeFile(path, withHeaderSize(small, c.width, c.height));
    ImageContent* image = nullptr;
    const Loaded loaded = load(path, &image);
    EXPECT_EQ(loaded.out, "");
    EXPECT_EQ(loaded.err, c.message + ": " + path + "\n");
    EXPECT_TRUE(isEmpty(*image));
    delete image;
    std::filesystem::remove(path);
  }
  std::filesystem::remove(smallPath);
}

// ------------------------------------------------------------------------------------
// Writing

// A 2 x 3 (rows x columns) float image with samples 0..255, fractions truncated.
ImageContent* floatImage() {
  // The constructor takes rows first, while file headers and messages give the width first: this
  // image is written as "3 2". The caller owns the result.
  auto* image = new ImageContent(2, 3, "float");
  const float samples[] = {0.0f, 1.9f, 100.5f, 200.99f, 254.0f, 255.0f};
  // Index i runs to 5 in a row of 3, which relies on the rows lying one after the other in a
  // single block. The tests also depend on this when they pass row 0 as the whole plane.
  for (unsigned i = 0; i < 6; ++i) image->floatGray[0][i] = samples[i];
  return image;
}

// A 2 x 2 colour image with distinct samples in every plane.
ImageContent* colourImage() {
  auto* image = new ImageContent(2, 2, "3uchar");
  for (unsigned i = 0; i < 4; ++i) {
    image->ucharRed[0][i] = static_cast<unsigned char>(10 + i);
    image->ucharGreen[0][i] = static_cast<unsigned char>(100 + i);
    // The largest value is 250 + 3 = 253, so nothing wraps in the byte.
    image->ucharBlue[0][i] = static_cast<unsigned char>(250 + i);
  }
  return image;
}

TEST(ImageContentWrite, GreyFloatImageGoesToPgmAndStaysFloat) {
  ImageContent* image = floatImage();
  const std::string path = tempPath("grey.pgm");
  testing::internal::CaptureStdout();
  image->write(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Without a comment argument the header line reads "# # comments": the writer puts "# " before
  // the text, and the default text has a # of its own. The samples 1.9, 100.5 and 200.99 lose
  // their fractions.
  EXPECT_EQ(readFile(path), std::string("P5\n# # comments\n3 2\n255\n") +
                                asString({0, 1, 100, 200, 254, 255}));
  // Writing goes through an 8-bit copy that must be gone afterwards: the type is float again, the
  // grey byte plane is null, and the 100.5 below has kept its fraction.
  EXPECT_EQ(image->bufferType, BUF_FLOAT);
  EXPECT_EQ(image->ucharGray, nullptr);
  EXPECT_EQ(image->floatGray[0][2], 100.5f);
  delete image;
  std::filesystem::remove(path);
}

// writePGM called directly leaves the 8-bit copy in place.
TEST(ImageContentWrite, WritePgmKeepsTheEightBitCopy) {
  ImageContent* image = floatImage();
  const std::string path = tempPath("direct.pgm");
  // Has to come before writePGM, which is handed the 8-bit samples: a float image has no such
  // plane until it is converted.
  image->float2char();
  image->writePGM(path.c_str(), image->ucharGray[0], "hand made");
  EXPECT_EQ(readFile(path), std::string("P5\n# hand made\n3 2\n255\n") +
                                asString({0, 1, 100, 200, 254, 255}));
  EXPECT_EQ(image->bufferType, BUF_FLOAT_UCHAR);
  delete image;
  std::filesystem::remove(path);
}

TEST(ImageContentWrite, ColourPlanesGoToTheirOwnPgm) {
  ImageContent* image = colourImage();
  struct Case {
    const char* name;
    // A pointer to a member function, so one loop can run the three plane writers on the same
    // image.
    void (ImageContent::*writer)(const char*);
    Bytes raster;
  };
  const Case cases[] = {{"red", &ImageContent::writeR, {10, 11, 12, 13}},
                        {"green", &ImageContent::writeG, {100, 101, 102, 103}},
                        {"blue", &ImageContent::writeB, {250, 251, 252, 253}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = tempPath(std::string(c.name) + ".pgm");
    (image->*c.writer)(path.c_str());
    // These writers are called without a comment, and the header then keeps a line of "# " with
    // its trailing space.
    EXPECT_EQ(readFile(path), "P5\n# \n2 2\n255\n" + asString(c.raster));
    std::filesystem::remove(path);
  }
  delete image;
}

TEST(ImageContentWrite, ColourImageWrittenAsPpmReadsBackTheSame) {
  ImageContent* image = colourImage();
  const std::string path = tempPath("colour.ppm");
  image->write(path.c_str(), "round trip");
  // The planes are interleaved pixel by pixel: the first samples 10, 100 and 250 make the first
  // pixel, then 11, 101 and 251.
  EXPECT_EQ(readFile(path), "P6\n# round trip\n2 2\n255\n" +
                                asString({10, 100, 250, 11, 101, 251, 12, 102, 252, 13, 103, 253}));
  ImageContent* back = nullptr;
  const Loaded loaded = load(path, &back);
  EXPECT_EQ(loaded.out + loaded.err, "");
  ASSERT_EQ(back->bufferType, BUF_3UCHAR);
  EXPECT_EQ(plane(back->ucharRed, 2, 2), plane(image->ucharRed, 2, 2));
  EXPECT_EQ(plane(back->ucharGreen, 2, 2), plane(image->ucharGreen, 2, 2));
  EXPECT_EQ(plane(back->ucharBlue, 2, 2), plane(image->ucharBlue, 2, 2));
  delete back;
  delete image;
  std::filesystem::remove(path);
}

TEST(ImageContentWrite, PngRoundTripKeepsSamplesAndKind) {
  {
    SCOPED_TRACE("colour");
    ImageContent* image = colourImage();
    const std::string path = tempPath("colour.png");
    image->writePNG(path.c_str());
    ImageContent* back = nullptr;
    const Loaded loaded = load(path, &back);
    EXPECT_EQ(loaded.out + loaded.err, "");
    ASSERT_EQ(back->bufferType, BUF_3UCHAR);
    EXPECT_EQ(plane(back->ucharRed, 2, 2), plane(image->ucharRed, 2, 2));
    EXPECT_EQ(plane(back->ucharGreen, 2, 2), plane(image->ucharGreen, 2, 2));
    EXPECT_EQ(plane(back->ucharBlue, 2, 2), plane(image->ucharBlue, 2, 2));
    delete back;
    delete image;
    std::filesystem::remove(path);
  }
  {
    SCOPED_TRACE("float grey");
    ImageContent* image = floatImage();
    const std::string path = tempPath("grey.png");
    image->writePNG(path.c_str());
    // As with the PGM writer, the temporary 8-bit copy is released and the image stays float.
    EXPECT_EQ(image->bufferType, BUF_FLOAT);
    EXPECT_EQ(image->ucharGray, nullptr);
    ImageContent* back = nullptr;
    const Loaded loaded = load(path, &back);
    EXPECT_EQ(loaded.out + loaded.err, "");
    // The file holds 8-bit samples, so a float image comes back as BUF_UCHAR with truncated
    // values, not as float.
    ASSERT_EQ(back->bufferType, BUF_UCHAR);
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 2u);
    EXPECT_EQ(plane(back->ucharGray, 2, 3), (Bytes{0, 1, 100, 200, 254, 255}));
    delete back;
    delete image;
    std::filesystem::remove(path);
  }
}

// Images that cannot be written leave no file behind and say why on one line.
TEST(ImageContentWrite, UnwritableKindsWriteNothing) {
  struct Case {
    const char* name;
    const char* kind;
    // The lambdas below capture nothing and so convert to plain function pointers; this lets
    // methods with different signatures share one table.
    void (*writer)(ImageContent*, const char*);
    std::string out;
    std::string err;
  };
  // The number in each message is the buffer type: 1 for uchar, 2 for float, 8 for 3float. Images
  // of kind "none" are skipped without a word, and the plane writers refuse grey images since
  // these have no colour planes.
  const Case cases[] = {
      {"3float_png", "3float", [](ImageContent* i, const char* p) { i->writePNG(p); },
       "wrong buffer type 8\n", ""},
      {"3float_pgm", "3float", [](ImageContent* i, const char* p) { i->write(p); },
       "wrong buffer type 8\n", ""},
      {"grey_red_plane", "uchar", [](ImageContent* i, const char* p) { i->writeR(p); },
       "wrong buffer type 1\n", ""},
      {"float_blue_plane", "float", [](ImageContent* i, const char* p) { i->writeB(p); },
       "wrong buffer type 2\n", ""},
      {"empty_png", "none", [](ImageContent* i, const char* p) { i->writePNG(p); }, "", ""},
      {"empty_pgm", "none", [](ImageContent* i, const char* p) { i->write(p); }, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageContent image(2, 2, c.kind, 0.0f);
    const unsigned kindBefore = image.bufferType;
    const std::string path = tempPath(c.name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.writer(&image, path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    // The kind has to be checked before the output is opened, or an empty file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(image.bufferType, kindBefore);
  }
}

TEST(ImageContentWrite, ImageWithoutPixelsIsNotWrittenAsPng) {
  // Zero rows and five columns; the message names the width first and so says 5 x 0.
  ImageContent image(0, 5, "uchar");
  const std::string path = tempPath("nothing.png");
  testing::internal::CaptureStderr();
  image.writePNG(path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cannot write an image of 5 x 0 pixels: " + path + "\n");
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ImageContentWrite, UnopenableOutputSaysEnableToOpen) {
  // The parent folder is never created, so opening the output fails whatever the writer.
  const std::string path = tempPath("no_such_folder") + "/out";
  ImageContent* grey = floatImage();
  ImageContent* colour = colourImage();
  struct Case {
    const char* name;
    // Not owned by the table: two images serve four cases and are deleted after the loop, so a
    // failing writer must leave them usable.
    ImageContent* image;
    void (*writer)(ImageContent*, const char*);
  };
  const Case cases[] = {
      {"pgm", grey, [](ImageContent* i, const char* p) { i->write(p); }},
      {"ppm", colour, [](ImageContent* i, const char* p) { i->write(p); }},
      {"red", colour, [](ImageContent* i, const char* p) { i->writeR(p); }},
      {"png", grey, [](ImageContent* i, const char* p) { i->writePNG(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    c.writer(c.image, path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // All four writers share this text, spelling included, and send it to standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Enable to open " + path + "\n");
  }
  // The float image went through two failed writes; its temporary 8-bit copy must be released on
  // that path as well.
  EXPECT_EQ(grey->bufferType, BUF_FLOAT);
  EXPECT_EQ(grey->ucharGray, nullptr);
  delete grey;
  delete colour;
}

// A full disk is a write failure, not a success: writePNG prints its old message and
// returns (the process goes on), writePngFile says which file.
TEST(ImageContentWrite, PngWriteErrorIsReportedAndTheProcessGoesOn) {
  // /dev/full is a Linux device that opens normally and fails each write as a full disk would, so
  // the error comes after the open. Other systems skip the test.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  ImageContent image(200, 200, "uchar");
  unsigned state = 12345;
  for (unsigned i = 0; i < image.size; ++i) {
    // A linear congruential step; unsigned arithmetic wraps by definition, so the noise is the
    // same in each run. Noise hardly compresses, which leaves the encoder with close to 40000
    // bytes to write.
    state = state * 1103515245u + 12345u;
    image.ucharGray[0][i] = static_cast<unsigned char>(state >> 16);
  }
  testing::internal::CaptureStdout();
  image.writePNG("/dev/full");
  // Unlike the PGM writer below, this one reports on standard output and does not name the file.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "setjmp error...  \n");
  EXPECT_EQ(image.bufferType, BUF_UCHAR);
}

TEST(ImageContentWrite, PgmWriteErrorIsReported) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The whole file is a short header and four bytes. With buffered output such a write fails only
  // at the flush or close, so a writer checking just its write calls would miss the error.
  ImageContent image(2, 2, "uchar", 7.0f);
  testing::internal::CaptureStderr();
  image.write("/dev/full");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "write error: /dev/full\n");
}

}  // namespace
}  // namespace regdesc
