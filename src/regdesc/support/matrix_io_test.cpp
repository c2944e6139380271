/*
 * Checks the text forms of Matrix by comparing exact output strings, by reading text back and by
 * extracting from streams. Most cases go through readText and writeText, which wrap the stream
 * forms of read and write, while expectMatrix compares sizes before elements. Malformed input is
 * tried twice: read must end the process with a message, and tryRead must return false with the
 * same message. The file forms are covered with a temporary file and with paths that can't be
 * opened.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <regdesc/support/matrix.h>
#include <regdesc/support/matrix_test_util.h>
#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// The ASSERT lines leave this helper on a size mismatch, so the loops don't index outside actual;
// the calling test still goes on. The default tolerance of 0 asks for equal values.
void expectMatrix(const Matrix& actual, const Matrix& expected, double tolerance = 0) {
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.cols(), expected.cols());
  for (int i = 1; i <= expected.rows(); i++)
    for (int j = 1; j <= expected.cols(); j++)
      EXPECT_NEAR(actual(i, j), expected(i, j), tolerance) << "at (" << i << ", " << j << ")";
}

Matrix readText(const std::string& text) {
  std::istringstream input(text);
  Matrix m;
  m.read(input);
  return m;
}

std::string writeText(const Matrix& m, int format) {
  std::ostringstream output;
  m.write(output, format);
  return output.str();
}

using test::TempFile;

// The stream's default of six significant digits shapes these texts: 1234567 becomes 1.23457e+06,
// which already has a point, and 1e-07 is left alone because of its exponent.
TEST(PrintCoeff, AddsAPointOnlyToIntegralText) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {2, "2."}, {2.5, "2.5"}, {0.0000001, "1e-07"}, {-3, "-3."}, {1234567, "1.23457e+06"}};
  for (const auto& c : cases) {
    std::ostringstream output;
    Matrix::printCoeff(output, c.x);
    EXPECT_EQ(output.str(), c.text);
  }
}

TEST(MatrixPrint, TwoByTwoForm) {
  std::ostringstream output;
  output << make(2, 2, 1, 2.5, 3, 4);
  EXPECT_EQ(output.str(), "(( 1  2.5 )\n ( 3  4 ))\n");
  std::ostringstream empty;
  empty << Matrix();
  EXPECT_EQ(empty.str(), "()\n");
}

// Formats 1 to 3 share their rows and differ in the header: both counts, none, or the row count
// alone. Format 4 also puts a separator after the last element of a row, hence the trailing comma
// and blank.
TEST(MatrixWrite, TextOfEachFormat) {
  const Matrix m = make(2, 2, 1, 2.5, 3, 4);
  EXPECT_EQ(writeText(m, 0), "[ 2 2 ]\n(( 1.  2.5 )\n ( 3.  4. ))\n");
  EXPECT_EQ(writeText(m, 1), "2 2\n1.  2.5\n3.  4.\n");
  EXPECT_EQ(writeText(m, 2), "1.  2.5\n3.  4.\n");
  EXPECT_EQ(writeText(m, 3), "2\n1.  2.5\n3.  4.\n");
  EXPECT_EQ(writeText(m, 4), "2 2\n1.,  2.5, \n3.,  4., \n");
}

TEST(MatrixWriteDeathTest, UnknownFormatAborts) {
  std::ostringstream output;
  EXPECT_DEATH(Matrix(1, 1, 0.0).write(output, 5), "format d'ecriture de matrice invalide");
}

// Format 2 has no header, so the 1 by 2 matrix (3, 2) relies on the added points: "3.  2." isn't
// taken for two integer counts. Format 4 isn't in the loop, as its commas would stop the
// extraction of numbers.
TEST(MatrixRead, RoundTripOfFormatsZeroToThree) {
  const Matrix cases[] = {make(2, 3, 1.5, -2, 3e-9, 4, 5.25, 6), make(3, 1, 7, 8, 9),
                          make(1, 2, 3, 2), make(2, 2, 3.14159265, 1, 2, 1e10)};
  for (const Matrix& m : cases) {
    for (int format = 0; format <= 3; format++) {
      SCOPED_TRACE(writeText(m, format));
      // Six significant digits survive the text.
      expectMatrix(readText(writeText(m, format)), m, 1e-5 * m.normInfty());
    }
  }
}

TEST(MatrixRead, SizeFromTheShapeOfTheText) {
  expectMatrix(readText("1 2 3 4\n5 6 7 8\n\n9 10 11 12\n"),
               make(3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
  expectMatrix(readText("2 3\n1 2 3\n4 5 6\n"), make(2, 3, 1, 2, 3, 4, 5, 6));
  // Two integers followed by a line of a different length are data.
  expectMatrix(readText("2 3\n1 2\n4 5\n"), make(3, 2, 2, 3, 1, 2, 4, 5));
  // A first row of two integers whose second count matches the next line is a header.
  expectMatrix(readText("2 2\n1.5 2\n3 4\n"), make(2, 2, 1.5, 2, 3, 4));
  // A lone integer gives the rows, and the next line gives the columns: 3 rows of 2.
  expectMatrix(readText("3\n1. 2.\n3. 4.\n5. 6.\n"), make(3, 2, 1, 2, 3, 4, 5, 6));
  // Tabs and carriage returns separate tokens like blanks, and a last line without a newline still
  // counts as a row.
  expectMatrix(readText("\n\n  1.\t2.\r\n3. 4."), make(2, 2, 1, 2, 3, 4));
  expectMatrix(readText("[ 2 1 ] 7 8"), make(2, 1, 7, 8));
  EXPECT_FALSE(readText("").isAllocated());
  EXPECT_FALSE(readText(" \n\n").isAllocated());
}

// Only the first two lines decide on the header, so the longer third line doesn't matter: reading
// stops after four numbers and 5 comes next.
TEST(MatrixRead, ExtraNumbersAreLeftUnread) {
  std::istringstream input("2 2\n1 2\n3 4 5 6\n");
  Matrix m;
  m.read(input);
  expectMatrix(m, make(2, 2, 1, 2, 3, 4));
  double next = 0;
  input >> next;
  EXPECT_EQ(next, 5);
}

TEST(MatrixReadDeathTest, MalformedTextAborts) {
  const char* invalid = "format de fichier de matrice invalide";
  // Six numbers need at least 11 characters and only 10 follow the header, so the size check
  // already refuses this text.
  EXPECT_DEATH(readText("2 3\n1 2 3\n4 5\n"), invalid);
  EXPECT_DEATH(readText("[ 2 2 ]\n(( 1 2 )\n ( 3 x ))\n"), invalid);
  // 1.5 isn't an integer, so this is data of 2 rows and 2 columns. The 8 characters could hold
  // four numbers, and the failure comes from the missing fourth one.
  EXPECT_DEATH(readText("1.5 2\n3\n"), invalid);
  EXPECT_DEATH(readText("2 3\n1 2 3 4\n5 6\n"), invalid);
  EXPECT_DEATH(readText("[ 2"), invalid);
  // Counts that the text can't hold are refused before anything is allocated.
  EXPECT_DEATH(readText("[ 2147483647 2147483647 ]\n(( 1 ))\n"), invalid);
  EXPECT_DEATH(readText("100000 3\n1 2 3\n"), invalid);
  // The sign is checked before the length of the text, which gives this case its own message.
  EXPECT_DEATH(readText("[ -1 2 ] 1 2"), "allocation matrice");
}

// tryRead refuses what read aborts on, with read's message, and leaves the matrix empty;
// what read accepts it reads the same.
TEST(MatrixTryRead, RefusesWithTheMessageInsteadOfAborting) {
  struct Case { const char* text; const char* message; };
  const Case refused[] = {
      {"2 3\n1 2 3\n4 5\n", "format de fichier de matrice invalide"},
      {"[ 2 2 ]\n(( 1 2 )\n ( 3 x ))\n", "format de fichier de matrice invalide"},
      {"[ 2147483647 2147483647 ]\n(( 1 ))\n", "format de fichier de matrice invalide"},
      {"[ -1 2 ] 1 2", "allocation matrice (les nombres de lignes et colonnes doivent etre positifs)"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    // The matrix starts filled so that the zero sizes below show that a refusal empties it.
    Matrix m(2, 2, 1.0);
    std::istringstream input(c.text);
    const char* message = nullptr;
    EXPECT_FALSE(m.tryRead(input, &message));
    EXPECT_STREQ(message, c.message);
    EXPECT_EQ(m.rows(), 0);
    EXPECT_EQ(m.cols(), 0);
  }
  Matrix m;
  std::istringstream input("2 3\n1 2 3\n4 5 6\n");
  ASSERT_TRUE(m.tryRead(input));
  ASSERT_EQ(m.rows(), 2);
  ASSERT_EQ(m.cols(), 3);
  EXPECT_EQ(m(2, 3), 6.0);
}

TEST(MatrixRead, FileRoundTripAndVectorFromFile) {
  TempFile file;
  const Matrix m = make(2, 3, 1, 2, 3, 4, 5, 6);
  m.write(file.path(), 0);
  expectMatrix(Matrix(file.path()), m);
  // The 2 by 3 file becomes one column of 6 elements, taken row after row.
  const Vector v(file.path());
  ASSERT_EQ(v.rows(), 6);
  for (int i = 1; i <= 6; i++) EXPECT_EQ(v(i), i);
}

TEST(MatrixReadDeathTest, UnreadableFileAborts) {
  const std::string missing = testing::TempDir() + "no_such_dir/matrix.txt";
  EXPECT_DEATH(Matrix(missing.c_str()), "ouverture du fichier '.*' en lecture impossible");
  // A folder would open and read as an empty matrix.
  const std::string folder = testing::TempDir();
  EXPECT_DEATH(Matrix(folder.c_str()), "ouverture du fichier '.*' en lecture impossible");
  EXPECT_DEATH(Matrix(1, 1, 0.0).write(missing.c_str(), 1),
               "ouverture du fichier '.*' en ecriture imposible");
}

TEST(MatrixExtract, HeaderOrKeptSize) {
  std::istringstream bracketed("[ 2 2 ]\n(( 1 2 )\n ( 3 4 ))\n");
  Matrix a;
  bracketed >> a;
  expectMatrix(a, make(2, 2, 1, 2, 3, 4));

  // An unallocated matrix without a bracketed header takes the first two numbers as its counts,
  // here 1 row and 3 columns.
  std::istringstream counts("1 3 4 5 6");
  Matrix b;
  counts >> b;
  expectMatrix(b, make(1, 3, 4, 5, 6));

  // An allocated matrix keeps its size and reads elements only. The first extraction ends with the
  // closing brackets, so the second one starts at 7.
  std::istringstream elements("(( 9 8 )) 7 6");
  Matrix c(1, 2, 0.0);
  elements >> c;
  expectMatrix(c, make(1, 2, 9, 8));
  elements >> c;
  expectMatrix(c, make(1, 2, 7, 6));

  // Three numbers for four elements set the fail state of the stream, where read would abort.
  std::istringstream shortText("1 2 3");
  Matrix d(2, 2, 0.0);
  shortText >> d;
  EXPECT_TRUE(shortText.fail());
}

}  // namespace
}  // namespace regdesc
