/*
 * Checks that formatting descriptor records in chunks on several threads gives the same bytes as
 * formatting them one by one. A plain write sets the expected output and angle texts, then the
 * chunked writer repeats the job for several thread counts and both files are compared whole. A
 * second test makes the write fail and looks for leftovers.
 */
#include <regdesc/tool/descriptor_files.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <regdesc/tool/tool_test_util.h>

namespace regdesc {
namespace {

namespace fs = std::filesystem;

using DescriptorFilesTest = FreshFolderTest;

// Chunks of uneven sizes, some empty, and long enough to pass the write buffer.
std::vector<std::size_t> chunkSizes() { return {3, 0, 700, 1, 0, 250, 2}; }

// The k % 97 run of x's gives neighbouring records different lengths, so a record out of place
// changes the bytes: record 99 is "99 xx".
std::string line(std::size_t k) { return std::to_string(k) + " " + std::string(k % 97, 'x') + "\n"; }
std::string angleLine(std::size_t k) { return std::to_string(k % 13) + " 1.5\n"; }

// Chunks formatted on several threads are written in chunk order: the files equal those
// written record by record, for every thread count.
TEST_F(DescriptorFilesTest, ChunksOnAnyThreadCountGiveTheRecordByRecordFiles) {
  const std::vector<std::size_t> sizes = chunkSizes();
  std::vector<std::size_t> firsts;
  std::size_t count = 0;
  for (std::size_t size : sizes) {
    // Index of the chunk's first record, a running sum: 0, 3, 3, 703, 704, 704, 954, with 956
    // records in total. An empty chunk shares its start with the next one.
    firsts.push_back(count);
    count += size;
  }
  ASSERT_TRUE(writeDescriptorFiles(path("plain").c_str(), 128, count, [](std::size_t k, std::string& text, std::string& angles) {
    text += line(k);
    angles += angleLine(k);
  }));
  const std::string expected = readFile(path("plain")), expectedAngles = readFile(path("plain.angle"));
  // Nine characters: the descriptor length, the record count and the index that opens record 0.
  ASSERT_EQ(expected.substr(0, 9), "128\n956\n0");
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const bool saved = writeDescriptorChunks(
        path("chunks").c_str(), 128, count, sizes.size(), threads, [&](std::size_t chunk, std::string& text, std::string& angles) {
          for (std::size_t k = firsts[chunk]; k < firsts[chunk] + sizes[chunk]; ++k) {
            text += line(k);
            angles += angleLine(k);
          }
        });
    ASSERT_TRUE(saved);
    EXPECT_TRUE(readFile(path("chunks")) == expected);
    EXPECT_TRUE(readFile(path("chunks.angle")) == expectedAngles);
  }
}

TEST_F(DescriptorFilesTest, ChunksThatCannotBeWrittenLeaveNoFile) {
  // The folder "missing" is not made, so neither file can be opened there.
  const std::string output = path("missing/out.txt");
  EXPECT_FALSE(writeDescriptorChunks(output.c_str(), 128, 1, 1, 2, [](std::size_t, std::string& text, std::string& angles) {
    text += "1\n";
    angles += "0 1\n";
  }));
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(fs::exists(output + ".angle"));
}

}  // namespace
}  // namespace regdesc
