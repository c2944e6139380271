/*
 * Checks feature text files in both formats by writing small files, reading them back and
 * comparing records, warnings and exact output text. The common format stores an ellipse while a
 * record stores scale and shape, so several tests trace that conversion in one direction or
 * through a full round trip. Others pin down what happens when the header and the body disagree,
 * when a record is cut short and when a path cannot be opened. Loaded and load() serve the reading
 * tests: the first owns the records, the second captures what was printed while they were read.
 */
#include <regdesc/features/feature_text_file.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <regdesc/features/ellipse.h>
#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

using test::TempFile;

// Owns the records that load() appends, so they are released even when an ASSERT leaves the test
// early.
struct Loaded {
  FeatureList list;
  std::string output;
  ~Loaded() { deleteDescriptors(list); }
};

void load(const std::string& content, Loaded& loaded, int formatFlag = 1) {
  TempFile file(content);
  // The three-argument loadFeatures prints its warning to standard output, so the capture has to
  // surround exactly that call.
  testing::internal::CaptureStdout();
  loadFeatures(file.path(), loaded.list, formatFlag);
  loaded.output = testing::internal::GetCapturedStdout();
}

TEST(LoadFeatures, ConvertsEllipsesToScaleAndShape) {
  Loaded loaded;
  // For 0.01 0 0.01 the determinant is 0.0001 and s = 0.0001^(-1/4) = 10. For 0.04 0 0.01 the
  // semi-axes are 1/sqrt(0.04) = 5 and 1/sqrt(0.01) = 10, so s = sqrt(50) and the shape's diagonal
  // is 5/s and 10/s.
  load("1.0\n2\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n", loaded);
  ASSERT_EQ(loaded.list.size(), 2u);
  EXPECT_EQ(loaded.output, "");
  const FeatureDescriptor& circle = *loaded.list[0];
  EXPECT_EQ(circle.getX(), 10.0f);
  EXPECT_EQ(circle.getY(), 20.0f);
  EXPECT_FLOAT_EQ(circle.getScale(), 10.0f);
  EXPECT_FLOAT_EQ(circle.getMi11(), 1.0f);
  EXPECT_FLOAT_EQ(circle.getMi22(), 1.0f);
  EXPECT_EQ(circle.getMi12(), 0.0f);
  EXPECT_EQ(circle.getAngle(), 10000.0f);
  // A header dimension of 1 counts as no descriptor values; only dimensions above 1 are read as a
  // length.
  EXPECT_EQ(circle.getSize(), 0);
  const FeatureDescriptor& ellipse = *loaded.list[1];
  EXPECT_FLOAT_EQ(ellipse.getScale(), std::sqrt(50.0f));
  EXPECT_FLOAT_EQ(ellipse.getMi11(), 5.0f / std::sqrt(50.0f));
  EXPECT_FLOAT_EQ(ellipse.getMi22(), 10.0f / std::sqrt(50.0f));
  EXPECT_EQ(ellipse.getMi12(), 0.0f);
  EXPECT_EQ(ellipse.getMi21(), 0.0f);
}

TEST(LoadFeatures, ReadsDescriptorValuesOfTheHeaderLength) {
  std::string content = "128\n2\n";
  for (int r = 0; r < 2; ++r) {
    content += "1 2 1 0 1";
    // Values are shifted by the record number, so the last value of the second record is 127 + 1 =
    // 128 and a misaligned read would show.
    for (int i = 0; i < 128; ++i) content += " " + std::to_string(i + r);
    content += "\n";
  }
  Loaded loaded;
  load(content, loaded);
  ASSERT_EQ(loaded.list.size(), 2u);
  EXPECT_EQ(loaded.list[1]->getSize(), 128);
  EXPECT_EQ(loaded.list[1]->vec[127], 128.0f);
}

TEST(LoadFeatures, HeaderCountsThatDisagreeWarn) {
  struct Case { const char* name; std::string content; std::size_t records; std::string output; };
  // A record cut short or holding a non-number is dropped and ends the reading, and the count of
  // records kept before it goes into the warning. A count of zero or an unreadable header returns
  // before the comparison, so those cases print nothing even when lines follow.
  const Case cases[] = {
      {"fewer_records", "1\n3\n1 1 1 0 1\n2 2 1 0 1\n", 2, "warning:\nin header: 3, in file: 2\n"},
      {"last_line_unterminated", "1\n2\n1 1 1 0 1\n2 2 1 0 1", 2, ""},
      {"count_zero", "1\n0\n1 1 1 0 1\n", 0, ""},
      {"truncated_record", "1\n2\n1 1 1 0 1\n2 2 1\n", 1, "warning:\nin header: 2, in file: 1\n"},
      {"non_numeric", "1\n2\n1 1 1 0 1\nx 2 1 0 1\n", 1, "warning:\nin header: 2, in file: 1\n"},
      {"empty_file", "", 0, ""},
      {"dimension_one_reads_no_values", "1\n1\n5 6 1 0 1\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded loaded;
    load(c.content, loaded);
    EXPECT_EQ(loaded.list.size(), c.records);
    EXPECT_EQ(loaded.output, c.output);
  }
}

// scanFeatures shows the records loadFeatures lists, in the same order, with the same
// warning, whether the file is complete, short or cut inside a record.
TEST(ScanFeatures, SeesWhatLoadFeaturesLists) {
  // The first file includes an ellipse with b = 0.5, which gives a non-zero m12. The third
  // promises three values per record, but its second record stops before c, so only the first one
  // is seen.
  const std::string files[] = {
      "1\n3\n10 20 0.01 0 0.01\n30 40 0.04 0 0.01\n5 6 1 0.5 2\n",
      "1\n3\n1 1 1 0 1\n2 2 1 0 1\n",
      "3\n2\n1 1 1 0 1 7 8 9\n2 2 1 0\n",
      "1\n2\n1 1 1 0 1\n2 2 1 0 1",
      "",
  };
  for (const std::string& content : files) {
    SCOPED_TRACE(content);
    Loaded loaded;
    load(content, loaded);
    TempFile file(content);
    std::ostringstream messages;
    std::vector<std::array<float, 4>> seen;
    scanFeatures(file.path(), 1, messages, [&](const FeatureDescriptor& record) {
      // The values are copied out because scanFeatures reuses one record, which the next line of
      // the file overwrites.
      seen.push_back({record.getX(), record.getY(), record.getScale(), record.getMi12()});
    });
    // The same warning text arrives by two routes: the messages stream here, captured standard
    // output in load().
    EXPECT_EQ(messages.str(), loaded.output);
    ASSERT_EQ(seen.size(), loaded.list.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
      const FeatureDescriptor& record = *loaded.list[k];
      EXPECT_EQ(seen[k], (std::array<float, 4>{record.getX(), record.getY(), record.getScale(), record.getMi12()}));
    }
  }
}

TEST(LoadFeatures, HugeHeaderDimensionCostsOnlyWhatTheFileHolds) {
  Loaded loaded;
  // Only three of the 2000000000 promised values exist, so reading fails at the fourth and the
  // record is dropped before an array of the header's length is allocated.
  load("2000000000\n1\n1 1 1 0 1 5 6 7\n", loaded);
  EXPECT_TRUE(loaded.list.empty());
  EXPECT_EQ(loaded.output, "warning:\nin header: 1, in file: 0\n");
}

TEST(LoadFeatures, MissingFileAppendsNothingSilently) {
  Loaded loaded;
  testing::internal::CaptureStdout();
  loadFeatures("/nonexistent/regions.txt", loaded.list, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(loaded.list.empty());
}

// A folder opens as a stream that reads nothing; it is no more a file than a missing one.
TEST(LoadFeatures, FolderIsNotAFile) {
  Loaded loaded;
  testing::internal::CaptureStdout();
  loadFeatures(testing::TempDir().c_str(), loaded.list, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(loaded.list.empty());
}

TEST(LoadFeatures, FullParameterFormatRoundTrips) {
  FeatureList list;
  for (int r = 0; r < 2; ++r) {
    auto* record = new FeatureDescriptor(1.5f + r, 2.0f, 3.0f, 1.0f);
    record->setAngle(0.25f);
    record->allocVec(3);
    record->vec[2] = 9.0f + r;
    list.push_back(record);
  }
  TempFile file;
  writeFeatures(list, file.path(), 0);
  // The header holds the first record's descriptor length, then the number of records.
  EXPECT_EQ(file.contents().substr(0, 4), "3\n2\n");
  FeatureList back;
  loadFeatures(file.path(), back, 0);
  ASSERT_EQ(back.size(), 2u);
  for (int r = 0; r < 2; ++r) {
    // The comparison covers the size slot too: the reader ignores the file's number there, and
    // allocVec(3) sets it again from the header length.
    for (int slot = 0; slot < feature_slot_count; ++slot) EXPECT_EQ(back[r]->par[slot], list[r]->par[slot]);
    EXPECT_EQ(back[r]->vec[2], 9.0f + r);
  }
  deleteDescriptors(list);
  deleteDescriptors(back);
}

TEST(Read, KeepsSizeConsistentWhenTheFileHasNoValues) {
  std::string line;
  // The line claims 128 values in its size slot, while the call below passes a length of 0. Taking
  // the slot over would leave a size of 128 with a null vec.
  for (int slot = 0; slot < feature_slot_count; ++slot) line += slot == SLOT_SIZE ? "128 " : "0 ";
  std::istringstream input(line);
  FeatureDescriptor record;
  ASSERT_TRUE(record.read(input, 0));
  EXPECT_EQ(record.getSize(), 0);
  EXPECT_EQ(record.vec, nullptr);
}

TEST(WriteCommon, WritesTheCircleOfADefaultRecord) {
  FeatureDescriptor record;
  record.setScale(2.0f);
  std::ostringstream output;
  record.writeCommon(output);
  // Scale 2 with the identity shape gives (4 I)^(-1), hence 0.25 on the diagonal.
  EXPECT_EQ(output.str(), "0 0 0.25 0 0.25\n");
}

TEST(WriteCommon, GivesBackTheEllipseThatWasRead) {
  // The set covers an axis-aligned ellipse, small entries and a negative b; each has a positive
  // determinant, as a real ellipse needs.
  const double ellipses[][3] = {{0.04, 0, 0.01}, {0.000955736, 9.39235e-05, 0.000685067},
                                {0.0489521, 0.00635182, 0.022743}, {2.5, -1.2, 1.0}};
  for (const auto& e : ellipses) {
    std::ostringstream text;
    text << "3 4 " << e[0] << " " << e[1] << " " << e[2];
    std::istringstream input(text.str());
    FeatureDescriptor record;
    ASSERT_TRUE(record.readCommon(input, 0));
    std::ostringstream output;
    record.writeCommon(output);
    std::istringstream written(output.str());
    double x, y, a, b, c;
    written >> x >> y >> a >> b >> c;
    // Scale and shape pass through float slots and then text, so the result agrees only to a
    // relative tolerance. The one for b is scaled by a, since b itself can be 0.
    EXPECT_NEAR(a, e[0], 1e-5 * std::fabs(e[0]) + 1e-9);
    EXPECT_NEAR(b, e[1], 1e-5 * std::fabs(e[0]) + 1e-9);
    EXPECT_NEAR(c, e[2], 1e-5 * std::fabs(e[2]) + 1e-9);
  }
}

TEST(EllipseToScaleShape, ShapeHasDeterminantOneAndMapsOntoTheEllipse) {
  // No float slot is involved here, so the tolerances can be far tighter than in the test through
  // a record.
  const ScaleShape shape = ellipseToScaleShape(2.5, -1.2, 1.0);
  EXPECT_NEAR(shape.m11 * shape.m22 - shape.m12 * shape.m21, 1.0, 1e-12);
  EXPECT_NEAR(shape.m12, shape.m21, 1e-15);
  double a, b, c;
  scaleShapeToEllipse(shape.s, shape.m11, shape.m12, shape.m21, shape.m22, a, b, c);
  EXPECT_NEAR(a, 2.5, 1e-12);
  EXPECT_NEAR(b, -1.2, 1e-12);
  EXPECT_NEAR(c, 1.0, 1e-12);
}

TEST(EllipseToScaleShape, DegenerateEllipseHasInfiniteScaleAndIdentityShape) {
  // ac - b^2 = 1 - 1 = 0, and 0^(-1/4) is infinite.
  const ScaleShape shape = ellipseToScaleShape(1.0, 1.0, 1.0);
  EXPECT_TRUE(std::isinf(shape.s));
  EXPECT_EQ(shape.m11, 1.0);
  EXPECT_EQ(shape.m12, 0.0);
  EXPECT_EQ(shape.m22, 1.0);
}

TEST(WriteFeatures, HeaderAndCommonLines) {
  FeatureList list;
  list.push_back(new FeatureDescriptor(1.0f, 2.0f, 2.0f, 1.0f));
  list.push_back(new FeatureDescriptor(3.0f, 4.0f, 0.5f, 1.0f));
  TempFile file;
  writeFeatures(list, file.path(), 1);
  // With the identity shape a = c = 1/s^2, so scale 2 gives 0.25 and scale 0.5 gives 4. The
  // leading 0 is the size of a record without values.
  EXPECT_EQ(file.contents(), "0\n2\n1 2 0.25 0 0.25\n3 4 4 0 4\n");
  // The header length comes from the first record, so changing that one is enough to alter it. The
  // second write replaces the file's earlier contents.
  list[0]->allocVec(128);
  writeFeatures(list, file.path(), 1);
  EXPECT_EQ(file.contents().substr(0, 6), "128\n2\n");
  deleteDescriptors(list);
}

TEST(WriteFeatures, EmptyListCreatesNoFile) {
  test::TempFolder folder;
  const std::string path = folder.file("features.txt");
  FeatureList empty;
  testing::internal::CaptureStdout();
  writeFeatures(empty, path.c_str(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " descriptors nb 0\n");
  // An empty list returns before the output stream is opened, so no file with a bare header is
  // left behind.
  EXPECT_FALSE(std::ifstream(path).good());
}

TEST(WriteFeatures, UnwritablePathSaysSo) {
  FeatureList list{new FeatureDescriptor()};
  testing::internal::CaptureStdout();
  writeFeatures(list, "/nonexistent/dir/out.txt", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "error opening /nonexistent/dir/out.txt\n");
  // writeFeatures does not take over the records, on failure or success, so the caller still
  // releases them.
  deleteDescriptors(list);
}

}  // namespace
}  // namespace regdesc
