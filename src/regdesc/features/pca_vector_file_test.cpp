/*
 * Checks the writer and reader of PCA vector files, alone and as a round trip through temporary
 * files. Output parameters start from recognisable values, so a test can tell an output that was
 * set from one left alone. The reader is also given short, malformed, empty and unopenable input,
 * and the writer is given paths it can't write to, once ending the process and once returning
 * false.
 */
#include <regdesc/features/pca_vector_file.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// The out-parameters of loadPCAVectors, with the arrays released at the end.
struct Loaded {
  // Null from the start, so the destructor also works when the loader allocates nothing.
  float* first = nullptr;
  float* second = nullptr;
  float* base = nullptr;
  // An arbitrary start value: finding it afterwards means the loader did not touch the field.
  unsigned count = 12345;
  unsigned baseCount = 12345;
  unsigned dim = 12345;
  bool result = false;
  std::string output;
  ~Loaded() {
    delete[] first;
    delete[] second;
    delete[] base;
  }
};

// Keeps the printed text for the test to compare, since the expected lines differ from case to
// case. Use a fresh Loaded for each call, as a second load would replace the pointers without
// releasing the arrays.
void load(const char* path, Loaded& loaded) {
  testing::internal::CaptureStdout();
  loaded.result = loadPCAVectors(path, loaded.first, loaded.second, loaded.count, loaded.base,
                                 loaded.baseCount, loaded.dim);
  loaded.output = testing::internal::GetCapturedStdout();
}

TEST(SavePCAVectors, OneNumberPerLine) {
  const float mean[] = {0.5f, -2};
  const float values[] = {1, 0.1234567f};
  const float base[] = {1, 0, 0.25f, 1e-7f};
  test::TempFile file;
  testing::internal::CaptureStdout();
  savePCAVectors(file.path(), mean, values, 2, base, 4, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saving pca vectors in " + std::string(file.path()) + "\n");
  // The order is dim, count, both vectors, the number of base values and the base values.
  // 0.1234567 loses its last digit to the default six-digit formatting.
  EXPECT_EQ(file.contents(), "2\n2\n0.5\n-2\n1\n0.123457\n4\n1\n0\n0.25\n1e-07\n");
}

TEST(LoadPCAVectors, ReadsWhatSaveWrote) {
  // These values are exact in binary and have few digits, so they survive the text form and can be
  // compared for equality.
  const float mean[] = {0.5f, -2, 3.25f};
  const float values[] = {1, 0.75f, 0.5f};
  const float base[] = {1, 0, 0, 0, 1, 0};
  test::TempFile file;
  testing::internal::CaptureStdout();
  savePCAVectors(file.path(), mean, values, 3, base, 6, 2);
  testing::internal::GetCapturedStdout();
  Loaded loaded;
  load(file.path(), loaded);
  EXPECT_TRUE(loaded.result);
  EXPECT_EQ(loaded.output, "Loading pca vectors from " + std::string(file.path()) + "\n");
  EXPECT_EQ(loaded.dim, 2u);
  ASSERT_EQ(loaded.count, 3u);
  ASSERT_EQ(loaded.baseCount, 6u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(loaded.first[i], mean[i]);
    EXPECT_EQ(loaded.second[i], values[i]);
  }
  for (int i = 0; i < 6; i++) EXPECT_EQ(loaded.base[i], base[i]);
}

TEST(LoadPCAVectors, CountZeroGivesEmptyVectors) {
  test::TempFile file;
  testing::internal::CaptureStdout();
  // Null arrays are fine here because counts of 0 mean that no element is read.
  savePCAVectors(file.path(), nullptr, nullptr, 0, nullptr, 0, 5);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(file.contents(), "5\n0\n0\n");
  Loaded loaded;
  load(file.path(), loaded);
  EXPECT_TRUE(loaded.result);
  EXPECT_EQ(loaded.count, 0u);
  EXPECT_EQ(loaded.baseCount, 0u);
  // A zero-length new[] still returns a non-null pointer.
  EXPECT_NE(loaded.first, nullptr);
  EXPECT_NE(loaded.second, nullptr);
}

TEST(LoadPCAVectors, DimZeroReadsNothingMore) {
  // Reading stops after the two header numbers: count is reported as 2, yet no vector is allocated
  // and baseCount keeps its start value.
  test::TempFile file("0\n2\n1\n2\n3\n4\n0\n");
  Loaded loaded;
  load(file.path(), loaded);
  EXPECT_TRUE(loaded.result);
  EXPECT_EQ(loaded.dim, 0u);
  EXPECT_EQ(loaded.count, 2u);
  EXPECT_EQ(loaded.first, nullptr);
  EXPECT_EQ(loaded.baseCount, 12345u);
}

TEST(LoadPCAVectors, UnopenableFileLeavesTheOutputsAlone) {
  Loaded loaded;
  const std::string path = test::unopenablePath();
  load(path.c_str(), loaded);
  EXPECT_FALSE(loaded.result);
  EXPECT_EQ(loaded.output,
            "Loading pca vectors from " + path + "\nNo pca vectors in " + path + "\n");
  EXPECT_EQ(loaded.count, 12345u);
  EXPECT_EQ(loaded.first, nullptr);
}

// A folder gives the same result as a path that can't be opened, because the loader accepts
// regular files only.
TEST(LoadPCAVectors, FolderIsNotAFile) {
  Loaded loaded;
  const std::string folder = testing::TempDir();
  load(folder.c_str(), loaded);
  EXPECT_FALSE(loaded.result);
  EXPECT_EQ(loaded.output,
            "Loading pca vectors from " + folder + "\nNo pca vectors in " + folder + "\n");
  EXPECT_EQ(loaded.dim, 12345u);
}

// Counts are not trusted: the arrays hold the values the file has, and the counts say
// how many.
TEST(LoadPCAVectors, ShortFilesGiveTheValuesTheyHold) {
  // In second_vector_short the first vector takes 1 2 3 and the second gets 4 5, so count is 2 and
  // no base count is left. In huge_count the first vector takes all three numbers and the second
  // stays empty, giving 0. In huge_base_count the base holds 7 and 8. In not_a_number reading
  // fails at x, after one value of the first vector.
  const struct {
    const char* name;
    const char* contents;
    unsigned count;
    unsigned baseCount;
    // Compared only where count is above 0.
    float firstOfSecond;
  } cases[] = {
      {"second_vector_short", "1\n3\n1\n2\n3\n4\n5\n", 2, 0, 4},
      {"huge_count", "1\n4294967295\n1\n2\n3\n", 0, 0, 0},
      {"huge_base_count", "1\n1\n1\n2\n4294967295\n7\n8\n", 1, 2, 2},
      {"not_a_number", "1\n2\n1\nx\n", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFile file(c.contents);
    Loaded loaded;
    load(file.path(), loaded);
    EXPECT_TRUE(loaded.result);
    EXPECT_EQ(loaded.output, "Loading pca vectors from " + std::string(file.path()) +
                                 "\nwarning: pca file " + file.path() + " is incomplete\n");
    EXPECT_EQ(loaded.count, c.count);
    EXPECT_EQ(loaded.baseCount, c.baseCount);
    if (c.count > 0) {
      EXPECT_EQ(loaded.first[0], 1.0f);
      EXPECT_EQ(loaded.second[0], c.firstOfSecond);
    }
    // Just one case has base values, and its last one is 8.
    if (c.baseCount > 0) {
      EXPECT_EQ(loaded.base[c.baseCount - 1], 8.0f);
    }
  }
}

TEST(LoadPCAVectors, MissingHeaderGivesZeroCounts) {
  // An empty file can be opened, so the result is true with dim and count set to 0, unlike the
  // unopenable path, which gives false and leaves them alone.
  test::TempFile file("");
  Loaded loaded;
  load(file.path(), loaded);
  EXPECT_TRUE(loaded.result);
  EXPECT_EQ(loaded.dim, 0u);
  EXPECT_EQ(loaded.count, 0u);
  EXPECT_EQ(loaded.first, nullptr);
}

TEST(SavePCAVectorsDeathTest, UnwritableFileEndsTheProcessWithStatusOne) {
  const float values[] = {1};
  // Standard output goes to the error stream, where the death test reads it.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        savePCAVectors(test::unopenablePath().c_str(), values, values, 1, values, 1, 1);
      },
      testing::ExitedWithCode(1), "Saving pca vectors in .*\nSaving error \n");
  // On Linux /dev/full can be opened but refuses all data, so this reaches the check after close()
  // rather than the one after opening.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        savePCAVectors("/dev/full", values, values, 1, values, 1, 1);
      },
      testing::ExitedWithCode(1), "Saving error \n");
}

// Where savePCAVectors ends the process, trySavePCAVectors prints the same lines and
// returns false; a written file gives true.
TEST(TrySavePCAVectors, UnwritableFileReturnsFalse) {
  const float values[] = {1};
  const std::string path = test::unopenablePath();
  struct Case { const char* name; std::string path; std::string output; };
  const Case cases[] = {
      {"missing_folder", path, "Saving pca vectors in " + path + "\nSaving error \n"},
      {"full_device", "/dev/full", "Saving pca vectors in /dev/full\nSaving error \n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(trySavePCAVectors(c.path.c_str(), values, values, 1, values, 1, 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
  }
  // A successful write after the failures shows the true result; the six ones are dim, count, one
  // value of each vector, the base count and the one base value.
  test::TempFile file;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(trySavePCAVectors(file.path(), values, values, 1, values, 1, 1));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(file.contents(), "1\n1\n1\n1\n1\n1\n");
}

}  // namespace
}  // namespace regdesc
