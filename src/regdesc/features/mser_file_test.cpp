/*
 * Checks loadMSERFeatures on small texts, each written to a temporary file and read back into a
 * list. The helper load does the writing and reading and also requires the loader to print
 * nothing, while Loaded releases the records when a test ends. Expected scales and shapes are
 * worked out by hand from the matrix in each text.
 */
#include <regdesc/features/mser_file.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// Owns the records, so they are released even when a failed ASSERT leaves the test early.
struct Loaded {
  FeatureList list;
  ~Loaded() { deleteDescriptors(list); }
};

void load(const std::string& contents, Loaded& loaded) {
  test::TempFile file(contents);
  testing::internal::CaptureStdout();
  loadMSERFeatures(file.path(), loaded.list);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(LoadMSERFeatures, DiagonalMatrixExample) {
  Loaded loaded;
  // The matrix is diag(4, 1), so s = sqrt(4 * 1) = 2 and the shape is diag(4 / 2, 1 / 2) = diag(2,
  // 0.5).
  load("1\n10 20 4 0 0 1 0\n0\n", loaded);
  ASSERT_EQ(loaded.list.size(), 1u);
  const FeatureDescriptor& r = *loaded.list[0];
  EXPECT_EQ(r.getX(), 10.0f);
  EXPECT_EQ(r.getY(), 20.0f);
  EXPECT_EQ(r.getExtr(), 1.0f);
  EXPECT_FLOAT_EQ(r.getScale(), 2.0f);
  EXPECT_FLOAT_EQ(r.getMi11(), 2.0f);
  EXPECT_FLOAT_EQ(r.getMi22(), 0.5f);
  EXPECT_EQ(r.getMi12(), 0.0f);
  EXPECT_EQ(r.getMi21(), 0.0f);
  EXPECT_EQ(r.getAngle(), angle_unset);
  EXPECT_EQ(r.getSize(), 0);
}

// A positive definite matrix scaled to determinant 1 is the shape.
TEST(LoadMSERFeatures, SecondSectionAndGeneralMatrix) {
  Loaded loaded;
  // Line breaks carry no meaning: the first line holds count 1, one record and then the second
  // count, 2. The matrix [2 1; 1 2] has eigenvalues 3 and 1, so s = sqrt(3) and the shape is the
  // matrix divided by sqrt(3). The last one, 3 times the identity, scales back to the identity.
  load("1 1 2 4 0 0 1 0 2\n5 6 2 1 1 2 9\n7 8 3 0 0 3 0", loaded);
  ASSERT_EQ(loaded.list.size(), 3u);
  EXPECT_EQ(loaded.list[0]->getExtr(), 1.0f);
  const FeatureDescriptor& r = *loaded.list[1];
  EXPECT_EQ(r.getExtr(), -1.0f);
  EXPECT_EQ(r.getX(), 5.0f);
  const float root3 = std::sqrt(3.0f);
  EXPECT_FLOAT_EQ(r.getScale(), root3);
  EXPECT_FLOAT_EQ(r.getMi11(), 2 / root3);
  EXPECT_FLOAT_EQ(r.getMi12(), 1 / root3);
  EXPECT_FLOAT_EQ(r.getMi21(), 1 / root3);
  EXPECT_FLOAT_EQ(r.getMi22(), 2 / root3);
  EXPECT_FLOAT_EQ(loaded.list[2]->getScale(), 3.0f);
  EXPECT_FLOAT_EQ(loaded.list[2]->getMi11(), 1.0f);
}

TEST(LoadMSERFeatures, UnusedNumbersHaveNoEffect) {
  Loaded a;
  Loaded b;
  // The two texts differ in the fifth and seventh number of the record only.
  load("1 3 4 2 0.5 0.5 1 0 0", a);
  load("1 3 4 2 0.5 -77 1 123 0", b);
  ASSERT_EQ(a.list.size(), 1u);
  ASSERT_EQ(b.list.size(), 1u);
  for (int slot = 0; slot < feature_slot_count; slot++)
    EXPECT_EQ(a.list[0]->par[slot], b.list[0]->par[slot]) << "slot " << slot;
}

// Counts are not trusted: reading ends with the last complete record.
TEST(LoadMSERFeatures, ShortFilesGiveTheCompleteRecords) {
  // In negative_count, -1 read into an unsigned wraps to a huge count, so the record is still
  // read.
  const struct {
    const char* name;
    std::string contents;
    std::size_t expected;
  } cases[] = {
      {"count_two_one_record", "2\n10 20 4 0 0 1 0\n", 1},
      {"incomplete_record", "2\n10 20 4 0 0 1 0\n11 21 4 0", 1},
      {"huge_count", "4294967295\n10 20 4 0 0 1 0\n", 1},
      {"negative_count", "-1\n10 20 4 0 0 1 0\n", 1},
      {"first_section_empty", "0\n1\n10 20 4 0 0 1 0\n", 1},
      {"no_second_count", "1\n10 20 4 0 0 1 0", 1},
      {"not_a_number", "1\n10 20 four 0 0 1 0\n", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded;
    load(c.contents, loaded);
    EXPECT_EQ(loaded.list.size(), c.expected);
  }
}

TEST(LoadMSERFeatures, DegenerateAndExtremeMatricesKeepARecord) {
  Loaded loaded;
  // The first matrix is zero, so s = 0 and the identity shape stays. The others have entries near
  // the top of the double range; for them just the presence of a record is checked.
  load("3\n1 2 0 0 0 0 0\n1 2 1e300 1e300 0 1e300 0\n1 2 1.7e308 -1.7e308 0 1.7e308 0\n", loaded);
  ASSERT_EQ(loaded.list.size(), 3u);
  const FeatureDescriptor& zero = *loaded.list[0];
  EXPECT_EQ(zero.getScale(), 0.0f);
  EXPECT_EQ(zero.getMi11(), 1.0f);
  EXPECT_EQ(zero.getMi12(), 0.0f);
  EXPECT_EQ(zero.getMi22(), 1.0f);
}

TEST(LoadMSERFeatures, UnopenableFileAppendsNothing) {
  FeatureList list;
  loadMSERFeatures(test::unopenablePath().c_str(), list);
  EXPECT_TRUE(list.empty());
  loadMSERFeatures(testing::TempDir().c_str(), list);  // a folder
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace regdesc
