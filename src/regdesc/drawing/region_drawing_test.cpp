/*
 * Draws regions over small synthetic images, decodes the resulting PNG and compares single pixels
 * with positions worked out from the ellipse equations. Grey, float and colour backgrounds go
 * through the same checks, since each must give the same three-channel picture. Other cases look
 * for the SVG tags, count skipped regions, and make sure that a refused call reports its message
 * and leaves the caller's picture as it was.
 */
#include <regdesc/drawing/region_drawing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <regdesc/drawing/drawing_test_util.h>

namespace regdesc {
namespace {

// Well below the 200 that the tests demand of red on an outline, so a bright red sample can only
// come from the drawing. The green limit of 60 holds for the bare background as well and proves
// nothing alone.
constexpr int grey_level = 50;

EllipseRegion circle(double x, double y, double r) { return {x, y, 1 / (r * r), 0, 1 / (r * r)}; }

// A 100 x 80 grey image of constant level; colour and float variants.
std::unique_ptr<ImageContent> backdrop(const char* kind) {
  // The constructor takes rows before columns: 80 rows of 100 pixels. A kind other than "float" or
  // "colour" leaves the uchar image as it is.
  auto image = std::make_unique<ImageContent>(80, 100, "uchar", static_cast<float>(grey_level));
  if (std::string(kind) == "float") image->char2float();
  if (std::string(kind) == "colour") image->toCOLOR();
  return image;
}

TEST(DrawRegions, EllipsesAreColouredAndTheRestIsTheImage) {
  RegionDrawingOptions options;
  options.colour = {1, 0, 0};
  // A stroke two pixels wide reaches one pixel to either side of the outline, enough to cover a
  // pixel whose centre lies on it. The samples therefore show almost pure red despite
  // antialiasing.
  options.lineWidth = 2;
  // A circle of radius 20 at (40, 30) and an ellipse with semi-axes 15 along x and 5
  // along y at (75, 60), with an orientation of pi/2 (towards increasing row).
  const std::vector<EllipseRegion> regions = {circle(40, 30, 20), {75, 60, 1.0 / 225, 0, 1.0 / 25}};
  const std::vector<float> angles = {10000.0f, static_cast<float>(std::numbers::pi / 2)};
  for (const char* kind : {"uchar", "float", "colour"}) {
    SCOPED_TRACE(kind);
    const auto image = backdrop(kind);
    Picture picture;
    std::string error;
    ASSERT_TRUE(drawRegions(*image, regions, angles, options, picture, error)) << error;
    EXPECT_EQ(picture.width, 100u);
    EXPECT_EQ(picture.skippedRegions, 0u);
    const auto decoded = decodePng(picture.bytes);
    ASSERT_EQ(decoded->bufferType, BUF_3UCHAR);
    ASSERT_EQ(decoded->width, 100u);
    ASSERT_EQ(decoded->height, 80u);
    // On the boundary: right, left, top and bottom of the circle, ends of the ellipse.
    for (const auto& [x, y] : {std::pair{60u, 30u},
                               {20u, 30u},
                               {40u, 10u},
                               {40u, 50u},
                               {90u, 60u},
                               {60u, 60u},
                               {75u, 55u}}) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      const Rgb p = pixel(*decoded, x, y);
      EXPECT_GT(p.red, 200);
      EXPECT_LT(p.green, 60);
    }
    // The orientation radius runs from (75, 60) down to (75, 65); the circle has none.
    EXPECT_GT(pixel(*decoded, 75, 62).red, 200);
    // A radius at whatever angle would start at the centre pixel, so its grey value shows that
    // 10000 drew none. The sample at (50, 30) also shows that the circle is outlined, not filled.
    const Rgb centre = pixel(*decoded, 40, 30), insideRadius = pixel(*decoded, 50, 30);
    EXPECT_EQ(centre.red, grey_level);
    EXPECT_EQ(insideRadius.red, grey_level);
    // Far from every ellipse the picture is the image itself.
    for (const auto& [x, y] : {std::pair{2u, 2u}, {97u, 5u}, {5u, 77u}, {40u, 30u}}) {
      const Rgb p = pixel(*decoded, x, y);
      EXPECT_EQ(p.red, grey_level);
      EXPECT_EQ(p.green, grey_level);
      EXPECT_EQ(p.blue, grey_level);
    }
  }
}

TEST(DrawRegions, ColourImageKeepsItsPlanesAndSvgIsOffered) {
  ImageContent image(10, 12, "3uchar");
  for (unsigned r = 0; r < 10; ++r)
    for (unsigned c = 0; c < 12; ++c) {
      // Three different values, so that exchanged colour planes would be noticed.
      image.ucharRed[r][c] = 200;
      image.ucharGreen[r][c] = 100;
      image.ucharBlue[r][c] = 7;
    }
  Picture picture;
  std::string error;
  ASSERT_TRUE(drawRegions(image, {}, {}, {}, picture, error)) << error;
  const auto decoded = decodePng(picture.bytes);
  // Column 11, row 9 is the last pixel of the image, which also catches swapped axes or a cropped
  // background.
  const Rgb p = pixel(*decoded, 11, 9);
  EXPECT_EQ(p.red, 200);
  EXPECT_EQ(p.green, 100);
  EXPECT_EQ(p.blue, 7);

  RegionDrawingOptions svg;
  svg.format = PictureFormat::svg;
  ASSERT_TRUE(drawRegions(image, {circle(5, 5, 3)}, {}, svg, picture, error)) << error;
  EXPECT_NE(picture.bytes.find("<svg"), std::string::npos);
  EXPECT_NE(picture.bytes.find("</svg>"), std::string::npos);
}

TEST(DrawRegions, SkipsImproperRegionsAndRefusesBadInput) {
  const auto image = backdrop("uchar");
  Picture picture;
  std::string error;
  // The second region has a * c - b * b = 1 - 1 = 0, so it is no ellipse. The third is proper but
  // 1e9 pixels away, beyond the limit of a million. Only the first is drawn.
  ASSERT_TRUE(drawRegions(*image, {circle(10, 10, 5), {0, 0, 1, 1, 1}, circle(1e9, 0, 5)}, {}, {},
                          picture, error));
  EXPECT_EQ(picture.skippedRegions, 2u);

  ImageContent colourFloat(4, 4, "3float");
  ImageContent empty;
  RegionDrawingOptions noWidth;
  noWidth.lineWidth = 0;
  struct Case {
    const char* name;
    const ImageContent* image;
    std::vector<float> angles;
    RegionDrawingOptions options;
    const char* message;
  };
  const Case cases[] = {
      {"angles", image.get(), {0.0f, 1.0f}, {}, "got 2 angles for 1 regions"},
      {"width", image.get(), {}, noWidth, "the line width must be a positive number"},
      {"float_colour",
       &colourFloat,
       {},
       {},
       "cannot draw an image of buffer type 8 and 4 x 4 pixels"},
      {"empty", &empty, {}, {}, "cannot draw an image of buffer type 0 and 0 x 0 pixels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture untouched;
    // A marker value: a refused call that assigned its partial result would overwrite the 7.
    untouched.width = 7;
    EXPECT_FALSE(drawRegions(*c.image, {circle(1, 1, 1)}, c.angles, c.options, untouched, error));
    EXPECT_EQ(error, c.message);
    EXPECT_EQ(untouched.width, 7u);
  }
}

}  // namespace
}  // namespace regdesc
