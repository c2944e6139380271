/*
 * Checks how ImageContent behaves in memory: construction from a kind text, copies between kinds,
 * grey, colour and float conversions, flips and colour spaces. A typical test builds an image of a
 * few pixels, writes samples through the row pointers, calls a method and reads the planes back.
 * Conversions change bufferType and with it which planes exist, so the kind is often checked
 * before a plane is read. Where a method reports on standard output, the text is captured and
 * compared exactly, which makes the wording part of the tested behaviour.
 */
#include <regdesc/image/image_content.h>

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace regdesc {
namespace {

TEST(ImageContent, KindTextSelectsThePlanes) {
  struct Case { const char* kind; unsigned type; };
  const Case cases[] = {{"uchar", BUF_UCHAR}, {"float", BUF_FLOAT}, {"3uchar", BUF_3UCHAR},
                        {"3float", BUF_3FLOAT}, {"FLOAT", BUF_NONE}, {"floats", BUF_NONE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The kind text must match exactly, including case: "FLOAT" and "floats" both give BUF_NONE.
    ImageContent image(10, 20, c.kind);
    EXPECT_EQ(image.bufferType, c.type);
    if (c.type != BUF_NONE) {
      // The constructor takes rows before columns, so (10, 20) means height 10 and width 20.
      EXPECT_EQ(image.width, 20u);
      EXPECT_EQ(image.height, 10u);
      // size counts pixels, not samples: the three-plane kinds also report 10 * 20 = 200.
      EXPECT_EQ(image.size, 200u);
    }
  }
}

TEST(ImageContent, RowPointersAddressTheContiguousBlock) {
  ImageContent image(3, 4, "float", 0.0f);
  // Index 2 * 4 + 1 = 9 from the start of row 0 is row 2, column 1, but only while the rows lie
  // back to back with no padding.
  image.floatGray[0][2 * 4 + 1] = 5.0f;
  EXPECT_EQ(image.floatGray[2][1], 5.0f);
}

TEST(Set, UnsignedCharKeepsTheLowByteOfTheTruncatedValue) {
  ImageContent image(2, 2, "uchar", 300.0f);
  // 300 does not fit a byte and wraps instead of clamping: 300 - 256 = 44.
  for (unsigned i = 0; i < image.size; ++i) EXPECT_EQ(image.ucharGray[0][i], 44);
  // Truncation goes toward zero, so -1.7 becomes -1, whose low byte is 255.
  image.set(-1.7f);
  EXPECT_EQ(image.ucharGray[0][0], 255);
}

TEST(Set, CopiesBetweenKindsOfEqualSize) {
  ImageContent colour(1, 2, "3uchar");
  colour.ucharRed[0][0] = 1;
  colour.ucharGreen[0][0] = 2;
  colour.ucharBlue[0][0] = 2;
  colour.ucharRed[0][1] = colour.ucharGreen[0][1] = colour.ucharBlue[0][1] = 9;
  ImageContent grey(1, 2, "float", 0.0f);
  grey.set(&colour);
  EXPECT_FLOAT_EQ(grey.floatGray[0][0], 5.0f / 3.0f);  // not truncated
  EXPECT_EQ(grey.floatGray[0][1], 9.0f);
  ImageContent bytes(1, 2, "uchar", 0.0f);
  // Truncated to 257, then reduced to its low byte: 257 - 256 = 1.
  grey.floatGray[0][1] = 257.9f;
  bytes.set(&grey);
  EXPECT_EQ(bytes.ucharGray[0][1], 1);
}

TEST(Set, DifferentSizesAreRefused) {
  ImageContent small(2, 2, "float", 1.0f), large(3, 3, "float", 7.0f);
  testing::internal::CaptureStdout();
  small.set(&large);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: different image size\n");
  // A refused copy must leave the destination's samples as they were.
  EXPECT_EQ(small.floatGray[0][0], 1.0f);
}

TEST(SetColour, FillsPlanesFromThreeGreyImages) {
  ImageContent r(1, 1, "float", 300.0f), g(1, 1, "float", 2.9f), b(1, 1, "float", 0.0f);
  ImageContent colour(1, 1, "3uchar");
  colour.set(&r, &g, &b);
  EXPECT_EQ(colour.ucharRed[0][0], 44);
  EXPECT_EQ(colour.ucharGreen[0][0], 2);
  // Two pixels against the destination's one, so the call is refused for its size.
  ImageContent wrong(2, 1, "float", 0.0f);
  testing::internal::CaptureStdout();
  colour.set(&wrong, &g, &b);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 2\nerror:set different image size\n");
}

TEST(Get, WritesColourPlanesIntoFloatImages) {
  ImageContent colour(1, 1, "3uchar");
  colour.ucharRed[0][0] = 10;
  colour.ucharGreen[0][0] = 20;
  colour.ucharBlue[0][0] = 30;
  ImageContent r(1, 1, "float", 0.0f), g(1, 1, "float", 0.0f), b(1, 1, "float", 0.0f);
  colour.get(&r, &g, &b);
  EXPECT_EQ(r.floatGray[0][0], 10.0f);
  EXPECT_EQ(b.floatGray[0][0], 30.0f);
  // The size matches here; it is the uchar kind of the first destination that makes get refuse.
  ImageContent bytes(1, 1, "uchar", 0.0f);
  testing::internal::CaptureStdout();
  colour.get(&bytes, &g, &b);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error:put different image size or wrong type 1  1\n");
}

TEST(ToGRAY, DividesTheIntegerSumByThreeAndTruncates) {
  ImageContent image(1, 1, "3uchar");
  // The sum 255 + 255 + 254 = 764 needs more than a byte; 764 / 3 = 254.67 is cut to 254.
  image.ucharRed[0][0] = 255;
  image.ucharGreen[0][0] = 255;
  image.ucharBlue[0][0] = 254;
  image.toGRAY();
  // ASSERT rather than EXPECT: with another kind the grey plane read next might not exist.
  ASSERT_EQ(image.bufferType, static_cast<unsigned>(BUF_UCHAR));
  EXPECT_EQ(image.ucharGray[0][0], 254);
  // The conversion drops the colour planes, so row pointers taken from them earlier must not be
  // used afterwards.
  EXPECT_EQ(image.ucharRed, nullptr);
  image.toCOLOR();
  ASSERT_EQ(image.bufferType, static_cast<unsigned>(BUF_3UCHAR));
  EXPECT_EQ(image.ucharBlue[0][0], 254);
  // Grey to colour and back loses nothing, since three equal channels have their own value as
  // mean: 3 * 254 / 3 = 254.
  image.toGRAY();
  image.char2float();
  ASSERT_EQ(image.bufferType, static_cast<unsigned>(BUF_FLOAT));
  EXPECT_EQ(image.floatGray[0][0], 254.0f);
}

// Distinct channels pin the formula: the plain mean of R, G and B truncated, not a
// luminance weighting (10, 100, 201 would give 84 or 85) and not a rounded mean (104).
TEST(ToGRAY, WeighsTheThreeChannelsEqually) {
  struct Case { unsigned char r, g, b, grey; };
  // The first two rows hold the same values in a different order: both sum to 311, and 311 / 3 =
  // 103.67 gives 103.
  const Case cases[] = {{10, 100, 201, 103}, {201, 10, 100, 103}, {0, 1, 1, 0},
                        {255, 0, 1, 85}, {3, 200, 90, 97}};
  ImageContent image(1, std::size(cases), "3uchar");
  for (unsigned i = 0; i < std::size(cases); ++i) {
    image.ucharRed[0][i] = cases[i].r;
    image.ucharGreen[0][i] = cases[i].g;
    image.ucharBlue[0][i] = cases[i].b;
  }
  image.toGRAY();
  ASSERT_EQ(image.bufferType, static_cast<unsigned>(BUF_UCHAR));
  for (unsigned i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(image.ucharGray[0][i], cases[i].grey);
  }
}

TEST(Float2char, TruncatesInRangeSilentlyAndRescalesOtherwise) {
  ImageContent inRange(1, 2, "float", 0.0f);
  inRange.floatGray[0][0] = 200.99f;
  testing::internal::CaptureStdout();
  inRange.float2char();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The byte copy is added beside the float plane, which stays the source; releaseUCharCopy then
  // removes the copy and restores BUF_FLOAT. The PNG writer relies on this pair to leave a float
  // image as it found it.
  EXPECT_EQ(inRange.bufferType, static_cast<unsigned>(BUF_FLOAT_UCHAR));
  EXPECT_EQ(inRange.ucharGray[0][0], 200);
  inRange.releaseUCharCopy();
  EXPECT_EQ(inRange.bufferType, static_cast<unsigned>(BUF_FLOAT));
  EXPECT_EQ(inRange.ucharGray, nullptr);
  EXPECT_EQ(inRange.floatGray[0][0], 200.99f);

  // The samples are -10, 0 and 245. Their range is 255, so the scale is 1 and each byte is the
  // sample minus the minimum: 0, 10 and 255.
  ImageContent wide(1, 3, "float", 0.0f);
  wide.floatGray[0][0] = -10.0f;
  wide.floatGray[0][2] = 245.0f;
  testing::internal::CaptureStdout();
  wide.float2char();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " min -10 < 0 or max 245 > 255, sc=1\n");
  EXPECT_EQ(wide.ucharGray[0][0], 0);
  EXPECT_EQ(wide.ucharGray[0][1], 10);
  EXPECT_EQ(wide.ucharGray[0][2], 255);
  EXPECT_EQ(wide.floatGray[0][0], -10.0f);

  // Minimum and maximum are equal, so there is no range to divide by; the scale is reported as 0
  // and every byte becomes 0.
  ImageContent flat(2, 2, "float", -5.0f);
  testing::internal::CaptureStdout();
  flat.float2char();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " min -5 < 0 or max -5 > 255, sc=0\n");
  for (unsigned i = 0; i < flat.size; ++i) EXPECT_EQ(flat.ucharGray[0][i], 0);
}

// The writers call float2char before looking at the kind, so it has to pass byte images through
// unchanged and refuse "3float" with a message, keeping its kind.
TEST(Float2char, OtherKinds) {
  ImageContent colour(1, 1, "3float");
  testing::internal::CaptureStdout();
  colour.float2char();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "wrong buffer type 8\n");
  EXPECT_EQ(colour.bufferType, static_cast<unsigned>(BUF_3FLOAT));
  ImageContent bytes(1, 1, "uchar", 3.0f);
  bytes.float2char();
  EXPECT_EQ(bytes.bufferType, static_cast<unsigned>(BUF_UCHAR));
}

TEST(Normalize, ClampsThenStretchesToByteRange) {
  ImageContent image(1, 3, "float", 0.0f);
  image.floatGray[0][0] = -5.0f;
  image.floatGray[0][1] = 5.0f;
  image.floatGray[0][2] = 20.0f;
  // Clamping to 0 .. 10 gives 0, 5 and 10; the stretch by 255 / 10 = 25.5 then gives 0, 127.5 and
  // 255.
  image.normalize(0.0f, 10.0f);
  EXPECT_EQ(image.floatGray[0][0], 0.0f);
  EXPECT_EQ(image.floatGray[0][1], 127.5f);
  EXPECT_EQ(image.floatGray[0][2], 255.0f);
  ImageContent flat(1, 2, "float", 3.0f);
  flat.normalize();  // no range: every sample becomes 0, never a non-number
  EXPECT_EQ(flat.floatGray[0][0], 0.0f);
}

TEST(Flip, ReversesRowsAndColumns) {
  // An even and an odd row count: with 5 rows the middle one has no partner and must stay in
  // place.
  for (unsigned rows : {4u, 5u}) {
    SCOPED_TRACE(rows);
    ImageContent image(rows, 3, "float", 0.0f);
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned c = 0; c < 3; ++c) image.floatGray[r][c] = static_cast<float>(r * 10 + c);
    image.flipV();
    for (unsigned r = 0; r < rows; ++r) EXPECT_EQ(image.floatGray[r][0], (rows - 1 - r) * 10.0f);
    image.flipH();
    // Samples encode their origin as row * 10 + column, so after both flips the first corner holds
    // the last row's column 2: 32 for 4 rows, 42 for 5.
    EXPECT_EQ(image.floatGray[0][0], (rows - 1) * 10.0f + 2);
  }
}

TEST(ColourSpaces, ChromaticityAndLogOpponent) {
  ImageContent image(1, 2, "3float");
  image.floatRed[0][0] = 100.0f;
  image.floatGreen[0][0] = 50.0f;
  image.floatBlue[0][0] = 50.0f;
  // A black pixel has a channel sum of 0; its chromaticity is expected to be 0, not the result of
  // a division by zero.
  image.floatRed[0][1] = image.floatGreen[0][1] = image.floatBlue[0][1] = 0.0f;
  image.RGB2rgb();
  EXPECT_EQ(image.floatRed[0][0], 0.5f);
  EXPECT_EQ(image.floatRed[0][1], 0.0f);

  ImageContent lbrg(1, 2, "3float");
  lbrg.floatRed[0][0] = 0.0f;  // ln 0 taken as 0
  // ln 1 is 0 as well, so all three logarithms of this pixel are 0, and 0.5, 0.5 and 0 are the
  // results expected for that case.
  lbrg.floatGreen[0][0] = 1.0f;
  lbrg.floatBlue[0][0] = 1.0f;
  lbrg.floatRed[0][1] = 7.0f;
  lbrg.floatGreen[0][1] = 0.0f;
  lbrg.floatBlue[0][1] = 0.0f;
  lbrg.RGB2lbrg();
  EXPECT_FLOAT_EQ(lbrg.floatRed[0][0], 0.5f);
  EXPECT_FLOAT_EQ(lbrg.floatGreen[0][0], 0.5f);
  EXPECT_FLOAT_EQ(lbrg.floatBlue[0][0], 0.0f);
  EXPECT_FLOAT_EQ(lbrg.floatRed[0][1], 0.5f);
  EXPECT_EQ(lbrg.floatGreen[0][1], 0.5f);

  ImageContent white(1, 1, "3float");
  white.floatRed[0][0] = white.floatGreen[0][0] = white.floatBlue[0][0] = 255.0f;
  // The results replace the samples in place: the red plane receives x and the green plane the
  // luminance, with 255 as full scale, so white gives 1.
  white.RGB2xyY();
  EXPECT_NEAR(white.floatRed[0][0], 0.3127f, 1e-3f);   // D65 white point x
  EXPECT_NEAR(white.floatGreen[0][0], 1.0f, 1e-4f);    // luminance
}

}  // namespace
}  // namespace regdesc
