// The shared test support: temporary folders remove themselves, and the image file
// writer of the tests gives files the library's reader reads back sample for sample.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <regdesc/image/image_content.h>
#include <regdesc/testing/temp_folder.h>
#include <regdesc/testing/test_images.h>

namespace regdesc {
namespace {

TEST(TempFolder, IsUniqueAndRemovedWithItsContents) {
  // Declared outside the inner block so that the path outlives both folders and can be checked
  // after their destructors have run.
  std::filesystem::path kept;
  {
    const test::TempFolder a, b;
    ASSERT_TRUE(std::filesystem::is_directory(a.path()));
    EXPECT_NE(a.path(), b.path());
    EXPECT_EQ(a.path().parent_path(), std::filesystem::temp_directory_path());
    std::filesystem::create_directory(a.path() / "inner");
    // The explicit length 3 is needed because the data starts with a zero byte: built from the
    // bare literal, the string would be empty.
    test::writeFile(a.file("inner/data.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(test::readFile(a.file("inner/data.bin")), std::string("\0\1\2", 3));
    kept = a.path();
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TempFile, HoldsItsBytesUntilTheScopeEnds) {
  std::string path;
  {
    const test::TempFile empty, file(std::string("P5\n\0", 4));
    EXPECT_TRUE(std::filesystem::is_regular_file(empty.path()));
    EXPECT_EQ(empty.contents(), "");
    EXPECT_EQ(file.contents(), std::string("P5\n\0", 4));
    path = file.path();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // The parent must be gone too, so a TempFile has to clean up the folder around its file and not
  // just the file.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path()));
}

TEST(NetpbmBytes, GreyAndColourImagesReadBack) {
  ImageContent grey(2, 3, "uchar");
  // Row 0 holds 0, 1, 2 and row 1 holds 40, 41, 42, which are the octal escapes \50\51\52 expected
  // below.
  for (unsigned r = 0; r < 2; ++r)
    for (unsigned c = 0; c < 3; ++c) grey.ucharGray[r][c] = static_cast<unsigned char>(40 * r + c);
  // The header takes 3 + 4 + 4 = 11 bytes and the samples 2 x 3 = 6, hence 17. The size line gives
  // width before height, the reverse of the constructor's order.
  EXPECT_EQ(test::netpbmBytes(grey), std::string("P5\n3 2\n255\n\0\1\2\50\51\52", 17));
  ImageContent colour(3, 2, "3uchar");
  test::fillColor(colour, test::patternColor);

  const test::TempFolder folder;
  test::writeFile(folder.file("grey.pgm"), test::netpbmBytes(grey));
  test::writeFile(folder.file("colour.ppm"), test::netpbmBytes(colour));
  ImageContent greyBack(folder.file("grey.pgm").c_str());
  ImageContent colourBack(folder.file("colour.ppm").c_str());
  // These are ASSERTs because the loops below index the planes that were read back: a wrong size
  // or buffer type must end the test first.
  ASSERT_EQ(greyBack.width, 3u);
  ASSERT_EQ(greyBack.height, 2u);
  ASSERT_EQ(colourBack.width, 2u);
  ASSERT_EQ(colourBack.height, 3u);
  ASSERT_EQ(greyBack.bufferType, static_cast<unsigned>(BUF_UCHAR));
  ASSERT_EQ(colourBack.bufferType, static_cast<unsigned>(BUF_3UCHAR));
  for (unsigned r = 0; r < 2; ++r)
    for (unsigned c = 0; c < 3; ++c) EXPECT_EQ(greyBack.ucharGray[r][c], grey.ucharGray[r][c]);
  for (unsigned r = 0; r < 3; ++r)
    for (unsigned c = 0; c < 2; ++c) {
      EXPECT_EQ(colourBack.ucharRed[r][c], colour.ucharRed[r][c]);
      EXPECT_EQ(colourBack.ucharGreen[r][c], colour.ucharGreen[r][c]);
      EXPECT_EQ(colourBack.ucharBlue[r][c], colour.ucharBlue[r][c]);
    }
  // A float image has no such encoding here, and the writer reports that with an empty string.
  EXPECT_EQ(test::netpbmBytes(ImageContent(2, 2, "float")), "");
}

}  // namespace
}  // namespace regdesc
