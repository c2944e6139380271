/*
 * Checks how feature records pass through the binary format, and what the save and load functions
 * print, return and append on unusual input. Round trips build records with makeRecord, write them
 * to a temporary file and compare the bytes, the captured standard output and the records read
 * back. Short or inconsistent files are put together by hand from little-endian words. Further
 * tests use writeBin and readBin directly, which handle one record at a time without a file
 * header, and the try forms, which report failure through their result.
 */
#include <regdesc/features/binary_feature_file.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// Owns the descriptors its list points to. The destructor also runs when a failed ASSERT leaves
// the test early, so records already made or loaded are still freed.
struct Records {
  FeatureList list;
  ~Records() { deleteDescriptors(list); }
};

// A record whose slots and values are all distinct: slot k = 100 * seed + k, value i =
// seed + i / 8.
FeatureDescriptor* makeRecord(int seed, int size) {
  // The caller takes ownership, usually by pushing the record into a Records list.
  auto* record = new FeatureDescriptor();
  for (int slot = 0; slot < feature_slot_count; slot++)
    record->par[slot] = static_cast<float>(100 * seed + slot);
  record->allocVec(size);
  // Eighths are exact in binary floating point, so values can be compared with EXPECT_EQ after a
  // round trip. With seed 1, value 3 is 1 + 3/8 = 1.375.
  for (int i = 0; i < size; i++) record->vec[i] = static_cast<float>(seed) + i / 8.0f;
  return record;
}

// Compares all slots, the size slot included, then the values. Floats are compared exactly, since
// storing them must not change them.
void expectSameRecord(const FeatureDescriptor& actual, const FeatureDescriptor& expected) {
  for (int slot = 0; slot < feature_slot_count; slot++)
    EXPECT_EQ(actual.par[slot], expected.par[slot]) << "slot " << slot;
  // A failed ASSERT returns from this helper only, not from the calling test. It has to come
  // before the loop below, which would otherwise read past the values of a shorter record.
  ASSERT_EQ(actual.getSize(), expected.getSize());
  for (int i = 0; i < expected.getSize(); i++)
    EXPECT_EQ(actual.vec[i], expected.vec[i]) << "value " << i;
}

// Builds file contents from 32-bit words, lowest byte first: 3 becomes 03 00 00 00. Shifting
// instead of copying memory gives the same bytes on a host of either byte order.
std::string bytes(std::initializer_list<std::uint32_t> words) {
  std::string text;
  for (std::uint32_t word : words)
    for (int k = 0; k < 4; k++) text += static_cast<char>((word >> (8 * k)) & 0xff);
  return text;
}

// Saves through the file form and returns what it printed. The capture must be ended by
// GetCapturedStdout before another one starts, as GoogleTest allows one at a time.
std::string save(const FeatureList& list, const test::TempFile& file) {
  testing::internal::CaptureStdout();
  saveBinFeatures(list, file.path());
  return testing::internal::GetCapturedStdout();
}

// Counterpart of save: appends the file's records to list and returns the printed text.
std::string load(const test::TempFile& file, FeatureList& list) {
  testing::internal::CaptureStdout();
  loadBinFeatures(file.path(), list);
  return testing::internal::GetCapturedStdout();
}

TEST(BinFeatures, ThreeRecordsOf128ValuesRoundTrip) {
  Records saved;
  for (int seed = 1; seed <= 3; seed++) saved.list.push_back(makeRecord(seed, 128));
  // The file carries dim in the size slot, so the saved records must hold 128 there for the slot
  // by slot comparison at the end to match.
  for (FeatureDescriptor* record : saved.list) record->par[SLOT_SIZE] = 128;
  test::TempFile file;
  EXPECT_EQ(save(saved.list, file),
            "Saving 3 features of 128 dim in " + std::string(file.path()) + "... done\n");
  const std::string contents = file.contents();
  // 8 header bytes plus 3 records of (36 + 128) floats of 4 bytes: 8 + 3 * 656 = 1976.
  ASSERT_EQ(contents.size(), 1976u);
  EXPECT_EQ(contents.substr(0, 8), bytes({128, 3}));
  // Slot 0 of the first record is 100.0f, stored little-endian.
  EXPECT_EQ(contents.substr(8, 4), bytes({0x42c80000}));

  Records loaded;
  EXPECT_EQ(load(file, loaded.list),
            "Loading features from " + std::string(file.path()) + "... 3 of dim 128 done\n");
  ASSERT_EQ(loaded.list.size(), 3u);
  for (int r = 0; r < 3; r++) expectSameRecord(*loaded.list[r], *saved.list[r]);
}

TEST(BinFeatures, EmptyListGivesTwoZeroWords) {
  test::TempFile file;
  // No file name appears here, because without a first record there is no dim to report and the
  // warning takes its place. The text is matched character for character, spacing included.
  EXPECT_EQ(save(FeatureList(), file),
            "Saving 0 features of WARNING: saving  0 nunber of features\n"
            "done with 0 features \ndone\n");
  EXPECT_EQ(file.contents(), bytes({0, 0}));
  Records loaded;
  // A count of zero ends with its own line instead of a "done" line.
  EXPECT_EQ(load(file, loaded.list),
            "Loading features from " + std::string(file.path()) + "... No features in this file\n");
  EXPECT_TRUE(loaded.list.empty());
}

TEST(BinFeatures, LoadingAppendsAndReportsTheTotal) {
  Records saved;
  for (int seed = 1; seed <= 3; seed++) saved.list.push_back(makeRecord(seed, 4));
  test::TempFile file;
  save(saved.list, file);
  Records loaded;
  for (int k = 0; k < 5; k++) loaded.list.push_back(new FeatureDescriptor());
  // The count printed is the length of the whole list, 5 existing entries plus 3 loaded, not the
  // number read from this file.
  EXPECT_EQ(load(file, loaded.list),
            "Loading features from " + std::string(file.path()) + "... 8 of dim 4 done\n");
  ASSERT_EQ(loaded.list.size(), 8u);
  // Index 5 is the first appended record, made with seed 1, so its value 3 is 1.375. The entries
  // before it keep their places.
  EXPECT_EQ(loaded.list[5]->vec[3], 1.375f);
}

// Every record is written with the first record's length and says so in its size slot.
TEST(BinFeatures, RecordsOfOtherLengthsAreCutOrPadded) {
  Records saved;
  saved.list.push_back(makeRecord(1, 3));
  saved.list.push_back(makeRecord(2, 1));
  // A null entry is left out of both the file and the header's count, so the five entries give
  // four records.
  saved.list.push_back(nullptr);
  saved.list.push_back(makeRecord(3, 5));
  saved.list.push_back(new FeatureDescriptor());
  test::TempFile file;
  save(saved.list, file);
  // dim is 3 from the first record, so each of the 4 records takes 36 + 3 = 39 floats, whatever
  // its own length.
  EXPECT_EQ(file.contents().size(), 8u + 4 * 39 * 4);
  Records loaded;
  load(file, loaded.list);
  ASSERT_EQ(loaded.list.size(), 4u);
  // The second record had one value and gets two zeros, the third loses its last two values, and
  // the one without values becomes all zeros.
  const float expected[4][3] = {{1, 1.125f, 1.25f}, {2, 0, 0}, {3, 3.125f, 3.25f}, {0, 0, 0}};
  for (int r = 0; r < 4; r++) {
    SCOPED_TRACE(r);
    EXPECT_EQ(loaded.list[r]->getSize(), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(loaded.list[r]->vec[i], expected[r][i]);
  }
  // Padding touches the values only: slot 0 of the seed 2 record is still 100 * 2 + 0.
  EXPECT_EQ(loaded.list[1]->par[0], 200.0f);
}

// The header is not trusted: only the complete records the file holds are read, and no
// allocation follows the announced sizes.
TEST(BinFeatures, ShortFilesGiveTheCompleteRecords) {
  const std::string slots(36 * 4, '\0');
  // One complete record of dim 2 with the values 1.0f and 2.0f, 152 bytes in all.
  const std::string record = slots + bytes({0x3f800000, 0x40000000});
  const struct {
    const char* name;
    std::string contents;
    std::size_t records;
    const char* message;
  } cases[] = {
      {"count_three_two_records", bytes({2, 3}) + record + record + "abc", 2,
       "warning: in header: 3, in file: 2\n2 of dim 2 done\n"},
      {"huge_count", bytes({2, 0xffffffff}) + record, 1,
       "warning: in header: 4294967295, in file: 1\n1 of dim 2 done\n"},
      {"huge_dim", bytes({0x80000000, 1}) + record, 0,
       "warning: in header: 1, in file: 0\n0 of dim 2147483648 done\n"},
      {"dim_just_below_the_limit", bytes({0x7fffffd0, 2}) + record, 0,
       "warning: in header: 2, in file: 0\n0 of dim 2147483600 done\n"},
      {"header_only", bytes({2, 1}), 0, "warning: in header: 1, in file: 0\n0 of dim 2 done\n"},
      {"short_header", "abc", 0, "No features in this file\n"},
      {"empty_file", "", 0, "No features in this file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFile file(c.contents);
    Records loaded;
    EXPECT_EQ(load(file, loaded.list),
              "Loading features from " + std::string(file.path()) + "... " + c.message);
    ASSERT_EQ(loaded.list.size(), c.records);
    // Runs only for the cases that yield records, all of which have dim 2.
    for (const FeatureDescriptor* r : loaded.list) {
      EXPECT_EQ(r->getSize(), 2);
      EXPECT_EQ(r->vec[1], 2.0f);
    }
  }
}

// The stream forms print on the stream given, not on standard output, so that callers
// running on several threads (the Python module) need not redirect the process's output.
TEST(BinFeatures, StreamFormsPrintOnTheirMessageStream) {
  // A record of dim 1; the header in the first case announces two of them.
  const std::string record = std::string(36 * 4, '\0') + bytes({0x3f800000});
  const struct {
    const char* name;
    std::string contents;
    const char* message;
  } cases[] = {
      {"one_of_two_records", bytes({1, 2}) + record, "warning: in header: 2, in file: 1\n1 of dim 1 done\n"},
      {"empty_file", "", "No features in this file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFile file(c.contents);
    FILE* stream = std::fopen(file.path(), "rb");
    ASSERT_NE(stream, nullptr);
    Records loaded;
    std::ostringstream messages;
    testing::internal::CaptureStdout();
    // Standard output is captured only to show that it stays empty; the lines are expected in
    // messages.
    loadBinFeatures(stream, loaded.list, messages);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::fclose(stream);
    EXPECT_EQ(messages.str(), c.message);
  }
  test::TempFile empty("");
  FILE* stream = std::fopen(empty.path(), "wb");
  ASSERT_NE(stream, nullptr);
  std::ostringstream messages;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(saveBinFeatures(FeatureList{}, stream, messages));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  std::fclose(stream);
  // The stream form prints just this line. The "Saving" text and the final "done" seen with the
  // file form are not part of it.
  EXPECT_EQ(messages.str(), "done with 0 features \n");
}

// A size slot that disagrees with the header can't make a record claim values it lacks.
TEST(BinFeatures, SizeSlotFollowsTheHeader) {
  std::string slots(36 * 4, '\0');
  const std::string wrongSize = bytes({0x4e6e6b28});  // 1e9f
  // Overwrites the size slot, number 13, at byte 52 of the record. The header's dim of 1 must win,
  // or the record would claim a billion values while holding one.
  slots.replace(13 * 4, 4, wrongSize);
  test::TempFile file(bytes({1, 1}) + slots + bytes({0x40400000}));
  Records loaded;
  load(file, loaded.list);
  ASSERT_EQ(loaded.list.size(), 1u);
  EXPECT_EQ(loaded.list[0]->getSize(), 1);
  EXPECT_EQ(loaded.list[0]->vec[0], 3.0f);
}

// EXPECT_EXIT runs its statement in a child process, so redirecting the buffer of std::cout there
// leaves the other tests' output alone.
TEST(BinFeaturesDeathTest, UnopenableFilesEndTheProcessWithStatusOne) {
  FeatureList list;
  const std::string path = test::unopenablePath();
  // Standard output goes to the error stream, where the death test reads it.
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        loadBinFeatures(path.c_str(), list);
      },
      testing::ExitedWithCode(1), "Loading features from .*\\.\\.\\. error opening .*file\n");
  // A folder opens for reading but is not a file: the same end, not "No features".
  const std::string folder = testing::TempDir();
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        loadBinFeatures(folder.c_str(), list);
      },
      testing::ExitedWithCode(1), "error opening " + folder + "\n");
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        saveBinFeatures(list, path.c_str());
      },
      testing::ExitedWithCode(1), "error opening .*file\n");
}

TEST(BinFeaturesDeathTest, FailedWritesEndTheProcessWithStatusOne) {
  // Lives on the stack, so the list is a plain FeatureList: a Records would try to delete it.
  FeatureDescriptor record;
  record.allocVec(16);
  const FeatureList list = {&record};
  EXPECT_EXIT(
      {
        std::cout.rdbuf(std::cerr.rdbuf());
        saveBinFeatures(list, "/dev/full");
      },
      testing::ExitedWithCode(1), "error writing /dev/full\n");
}

TEST(WriteBin, RecordsReadBackOneAfterAnother) {
  Records saved;
  saved.list.push_back(makeRecord(1, 5));
  saved.list.push_back(makeRecord(2, 5));
  for (FeatureDescriptor* record : saved.list) record->par[SLOT_SIZE] = 5;
  test::TempFile file;
  FILE* output = std::fopen(file.path(), "wb");
  ASSERT_NE(output, nullptr);
  for (FeatureDescriptor* record : saved.list) EXPECT_TRUE(record->writeBin(output, nullptr));
  std::fclose(output);
  // No header here: two records of 36 + 5 = 41 floats each.
  EXPECT_EQ(file.contents().size(), 2u * 41 * 4);

  FILE* input = std::fopen(file.path(), "rb");
  ASSERT_NE(input, nullptr);
  for (const FeatureDescriptor* expected : saved.list) {
    FeatureDescriptor record;
    ASSERT_TRUE(record.readBin(input, 5, nullptr));
    expectSameRecord(record, *expected);
  }
  FeatureDescriptor past;
  // At the end of the file the read fails and the descriptor stays without values.
  EXPECT_FALSE(past.readBin(input, 5, nullptr));
  EXPECT_EQ(past.getSize(), 0);
  std::fclose(input);
}

// A record whose size slot differs from dim keeps dim values and the stream stays on
// the record boundaries.
TEST(ReadBin, SizeSlotOtherThanDimKeepsTheStreamAligned) {
  Records saved;
  saved.list.push_back(makeRecord(1, 6));
  saved.list.push_back(makeRecord(2, 2));
  saved.list[0]->par[SLOT_SIZE] = 6;
  saved.list[1]->par[SLOT_SIZE] = 2;
  test::TempFile file;
  FILE* output = std::fopen(file.path(), "wb");
  for (FeatureDescriptor* record : saved.list) record->writeBin(output, nullptr);
  std::fclose(output);

  FILE* input = std::fopen(file.path(), "rb");
  FeatureDescriptor first;
  // Asks for 4 values of a record that stores 6. The two left over must be skipped, or the next
  // read would begin at value 4 of this record, 1.5, instead of at slot 0 of the second.
  ASSERT_TRUE(first.readBin(input, 4, nullptr));
  EXPECT_EQ(first.getSize(), 4);
  EXPECT_EQ(first.vec[3], 1.375f);
  FeatureDescriptor second;
  ASSERT_TRUE(second.readBin(input, 4, nullptr));
  EXPECT_EQ(second.par[0], 200.0f);
  EXPECT_EQ(second.getSize(), 4);
  EXPECT_EQ(second.vec[1], 2.125f);
  // The second record stores only two values, so the rest up to dim is filled with zeros.
  EXPECT_EQ(second.vec[3], 0.0f);
  std::fclose(input);
}

TEST(BinFeatures, StreamFormsLeaveTheStreamOpen) {
  Records saved;
  saved.list.push_back(makeRecord(4, 2));
  test::TempFile file;
  FILE* output = std::fopen(file.path(), "wb");
  EXPECT_TRUE(saveBinFeatures(saved.list, output));
  // Writing through the same stream shows that saving did not close it, and leaves a mark directly
  // after the last record.
  EXPECT_EQ(std::fputc('x', output), 'x');
  std::fclose(output);
  FILE* input = std::fopen(file.path(), "rb");
  Records loaded;
  testing::internal::CaptureStdout();
  loadBinFeatures(input, loaded.list);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 of dim 2 done\n");
  // Loading must stop exactly at the end of the announced records: reading ahead would consume the
  // mark.
  EXPECT_EQ(std::fgetc(input), 'x');
  std::fclose(input);
  ASSERT_EQ(loaded.list.size(), 1u);
  expectSameRecord(*loaded.list[0], *saved.list[0]);
}

// Where the file forms end the process, the try forms print the same line and return
// false, leaving the list alone.
TEST(TryBinFeatures, UnopenableFilesReturnFalse) {
  Records records;
  // One entry already in the list makes a cleared or extended list visible after the failed loads.
  records.list.push_back(makeRecord(1, 4));
  const std::string missing = test::unopenablePath();
  const test::TempFolder folder;
  const std::string folderPath = folder.path().string();
  struct Case { const char* name; std::string path; };
  const Case cases[] = {{"missing_folder", missing}, {"folder", folderPath}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tryLoadBinFeatures(c.path.c_str(), records.list));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading features from " + c.path + "... error opening " + c.path + "\n");
    ASSERT_EQ(records.list.size(), 1u);
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(trySaveBinFeatures(records.list, missing.c_str()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saving 1 features of 4 dim in " + missing + "... error opening " + missing + "\n");
  testing::internal::CaptureStdout();
  // Here the file opens and the failure comes from writing, so the line says "error writing".
  EXPECT_FALSE(trySaveBinFeatures(records.list, "/dev/full"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saving 1 features of 4 dim in /dev/full... error writing /dev/full\n");
}

TEST(TryBinFeatures, WrittenFileReadsBack) {
  Records saved, loaded;
  saved.list.push_back(makeRecord(2, 3));
  test::TempFile file;
  // One capture spans both calls and its text is dropped, as the wording is checked elsewhere.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(trySaveBinFeatures(saved.list, file.path()));
  EXPECT_TRUE(tryLoadBinFeatures(file.path(), loaded.list));
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(loaded.list.size(), 1u);
  expectSameRecord(*loaded.list[0], *saved.list[0]);
}

}  // namespace
}  // namespace regdesc
