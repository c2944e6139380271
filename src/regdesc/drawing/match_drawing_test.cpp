#include <regdesc/drawing/match_drawing.h>

#include <gtest/gtest.h>

#include <regdesc/drawing/drawing_test_util.h>

namespace regdesc {
namespace {

EllipseRegion circle(double x, double y, double r) { return {x, y, 1 / (r * r), 0, 1 / (r * r)}; }

// Image 1: 60 x 40 at level 80; image 2: 50 x 70 at level 160, shifted right by 5
// pixels against image 1 (H is a translation by 5).
class DrawMatches : public testing::Test {
 protected:
  DrawMatches() : image1(40, 60, "uchar", 80), image2(70, 50, "uchar", 160) {
    regions1 = {circle(20, 20, 10), circle(40, 20, 8)};
    regions2 = {circle(25, 20, 10), circle(30, 50, 8)};
    shift.h[0][2] = 5;
  }
  ImageContent image1, image2;
  std::vector<EllipseRegion> regions1, regions2;
  Homography shift;
};

TEST_F(DrawMatches, ImagesSideBySideWithCorrectAndWrongMatches) {
  MatchDrawingOptions options;
  options.lineWidth = 2;
  Picture picture;
  std::string error;
  // Match 0 is right (region 0 moved by the translation), match 1 wrong.
  ASSERT_TRUE(drawMatches(image1, image2, regions1, regions2, {{0, 0}, {1, 1}}, &shift, options,
                          picture, error))
      << error;
  EXPECT_EQ(picture.correctMatches, 1u);
  const auto decoded = decodePng(picture.bytes);
  ASSERT_EQ(decoded->width, 110u);
  ASSERT_EQ(decoded->height, 70u);
  // Right edge of region 0 of image 2, drawn at column 60 + 25 + 10: green.
  const Rgb correct = pixel(*decoded, 95, 20);
  EXPECT_GT(correct.green, 200);
  EXPECT_LT(correct.red, 60);
  // Bottom of region 1 of image 2 at (60 + 30, 58): red.
  const Rgb wrong = pixel(*decoded, 90, 58);
  EXPECT_GT(wrong.red, 200);
  EXPECT_LT(wrong.green, 60);
  // Away from the drawing: each image, and black below image 1.
  EXPECT_EQ(pixel(*decoded, 2, 38).red, 80);
  EXPECT_EQ(pixel(*decoded, 108, 68).red, 160);
  EXPECT_EQ(pixel(*decoded, 5, 60).red, 0);
}

TEST_F(DrawMatches, WithoutHomographyEveryMatchTakesTheMatchColour) {
  Picture picture;
  std::string error;
  ASSERT_TRUE(
      drawMatches(image1, image2, regions1, regions2, {{1, 1}}, nullptr, {}, picture, error));
  EXPECT_EQ(picture.correctMatches, 0u);
  const auto decoded = decodePng(picture.bytes);
  const Rgb p = pixel(*decoded, 90, 58);
  EXPECT_LT(p.red, 60);
  EXPECT_GT(p.green, 200);
  EXPECT_GT(p.blue, 200);
}

TEST_F(DrawMatches, RefusesIndicesOutOfRangeAndSingularHomographies) {
  Picture picture;
  std::string error;
  EXPECT_FALSE(drawMatches(image1, image2, regions1, regions2, {{0, 0}, {2, 0}}, nullptr, {},
                           picture, error));
  EXPECT_EQ(error, "match 1 refers to regions 2 and 0 of 2 and 2");
  Homography singular;
  singular.h[2][2] = 0;
  singular.h[1][1] = 0;
  EXPECT_FALSE(drawMatches(image1, image2, regions1, regions2, {}, &singular, {}, picture, error));
  EXPECT_EQ(error, "the homography is singular");
  EXPECT_TRUE(picture.bytes.empty());
}

}  // namespace
}  // namespace regdesc
