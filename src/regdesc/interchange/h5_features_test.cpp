/*
 * Round trips and refusals of the HDF5 feature and match files. Entries are written to a temporary
 * folder, inspected through the plain HDF5 API for the shapes on disk, then read back and compared
 * exactly. Checking the shapes apart from the reader matters because a transposition missing from
 * both the writer and the reader would cancel out in a round trip. The match list layout, which
 * our writer does not produce, is built by hand with HDF5 calls. The last test compares whole
 * error messages, so rewording one means changing it here too.
 */
#include <regdesc/interchange/h5_features.h>

#include <gtest/gtest.h>
#include <hdf5.h>

#include <string>
#include <vector>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// Builds a consistent entry of n keypoints without ellipses or angles. Thirds and sevenths have no
// exact binary form, so a detour through text or a narrower type would likely show in the exact
// comparisons. Descriptor values differ between neighbouring keypoints and positions, which
// exposes swapped rows and columns. Length 0 gives no descriptors.
H5ImageFeatures features(const std::string& name, std::size_t n, int length) {
  H5ImageFeatures image;
  image.name = name;
  image.length = length;
  image.width = 640;
  image.height = 478;
  for (std::size_t i = 0; i < n; ++i) {
    image.keypoints.push_back(0.1f * static_cast<float>(i) + 1.0f / 3.0f);
    image.keypoints.push_back(100.0f - 7.25f * static_cast<float>(i));
    image.scores.push_back(1.0f / static_cast<float>(i + 1));
    for (int j = 0; j < length; ++j) image.descriptors.push_back(static_cast<float>(i * 31 + j) / 7.0f);
  }
  return image;
}

// The shape of dataset path in file, as the pipelines' readers see it.
std::vector<hsize_t> shapeOf(const std::string& file, const std::string& path) {
  // path must name an existing dataset, as the ids are used unchecked.
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
  const hid_t s = H5Dget_space(d);
  std::vector<hsize_t> dims(static_cast<std::size_t>(H5Sget_simple_extent_ndims(s)));
  H5Sget_simple_extent_dims(s, dims.data(), nullptr);
  H5Sclose(s);
  H5Dclose(d);
  H5Fclose(f);
  return dims;
}

// Features come back bit for bit, nested names included; in the file, keypoints are
// N x 2 and descriptors D x N.
TEST(H5Features, RoundTripIsExactInThePipelinesLayout) {
  test::TempFolder folder;
  const std::string path = folder.file("features.h5");
  // Besides two ordinary images of different lengths, one nested, there are two edge cases:
  // "empty.png" has no keypoints but must keep its length of 128, and "regions.png" has length 0,
  // so no descriptors dataset is written for it.
  const std::vector<H5ImageFeatures> written = {features("a.png", 5, 128), features("seq/b.png", 3, 7),
                                                features("empty.png", 0, 128), features("regions.png", 2, 0)};
  std::string error;
  ASSERT_TRUE(writeH5Features(path, written, error)) << error;
  EXPECT_EQ(shapeOf(path, "a.png/keypoints"), (std::vector<hsize_t>{5, 2}));
  EXPECT_EQ(shapeOf(path, "a.png/descriptors"), (std::vector<hsize_t>{128, 5}));
  EXPECT_EQ(shapeOf(path, "seq/b.png/descriptors"), (std::vector<hsize_t>{7, 3}));
  EXPECT_EQ(shapeOf(path, "seq/b.png/scores"), (std::vector<hsize_t>{3}));
  EXPECT_EQ(shapeOf(path, "a.png/image_size"), (std::vector<hsize_t>{2}));
  std::vector<H5ImageFeatures> read;
  ASSERT_TRUE(readH5Features(path, read, error)) << error;
  ASSERT_EQ(read.size(), 4u);
  // In name order.
  const std::vector<std::size_t> order = {0, 2, 3, 1};
  // The reader visits names in increasing order, which puts "seq/b.png", written second, at the
  // end; order maps each read position to its written entry.
  for (std::size_t k = 0; k < read.size(); ++k) {
    const H5ImageFeatures &a = written[order[k]], &b = read[k];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.keypoints, a.keypoints);
    EXPECT_EQ(b.scores, a.scores);
    EXPECT_EQ(b.length, a.length);
    EXPECT_EQ(b.descriptors, a.descriptors);
    EXPECT_EQ(b.width, 640u);
    EXPECT_EQ(b.height, 478u);
  }
}

TEST(H5Matches, RoundTripAndTheMatchListLayout) {
  test::TempFolder folder;
  const std::string path = folder.file("matches.h5");
  // Covers an unmatched keypoint (-1 with score 0) and a pair without entries, which must come
  // back as a pair and not vanish.
  const std::vector<H5PairMatches> written = {{"a.png", "seq/b.png", {2, -1, 0}, {0.5f, 0, 0.25f}},
                                              {"c.png", "a.png", {}, {}}};
  std::string error;
  ASSERT_TRUE(writeH5Matches(path, written, error)) << error;
  EXPECT_EQ(h5PairName("a.png", "seq/b.png"), "a.png/seq-b.png");
  EXPECT_EQ(shapeOf(path, "a.png/seq-b.png/matches0"), (std::vector<hsize_t>{3}));
  std::vector<H5PairMatches> read;
  ASSERT_TRUE(readH5Matches(path, read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name1, "a.png");
  // The "-" that replaced "/" is not turned back, so the name differs from the one written.
  EXPECT_EQ(read[0].name2, "seq-b.png");
  EXPECT_EQ(read[0].matches0, written[0].matches0);
  EXPECT_EQ(read[0].scores0, written[0].scores0);
  EXPECT_EQ(read[1].name1, "c.png");
  EXPECT_TRUE(read[1].matches0.empty());

  // An M x 2 `matches` list with its `scores`, as other pipelines write pairs.
  const std::string list = folder.file("list.h5");
  const hid_t f = H5Fcreate(list.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  const hid_t properties = H5Pcreate(H5P_LINK_CREATE);
  H5Pset_create_intermediate_group(properties, 1);
  const hid_t g = H5Gcreate2(f, "x/y", properties, H5P_DEFAULT, H5P_DEFAULT);
  // Two rows, (3, 1) and (0, 4), deliberately not in order of the first index.
  const int pairs[] = {3, 1, 0, 4};
  const float scores[] = {0.9f, 0.8f};
  const hsize_t dims[2] = {2, 2}, scoreDims[1] = {2};
  const hid_t space = H5Screate_simple(2, dims, nullptr), scoreSpace = H5Screate_simple(1, scoreDims, nullptr);
  // Stored as 64-bit integers, and the scores below as doubles, so the reader has to convert both
  // to its own 32-bit types.
  const hid_t d = H5Dcreate2(g, "matches", H5T_STD_I64LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(d, H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, pairs);
  const hid_t s = H5Dcreate2(g, "scores", H5T_IEEE_F64LE, scoreSpace, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  H5Dwrite(s, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, scores);
  // Everything is closed before reading: HDF5 keeps a file open while objects in it are, and the
  // reader opens the same file in another access mode.
  for (hid_t id : {d, s}) H5Dclose(id);
  for (hid_t id : {space, scoreSpace}) H5Sclose(id);
  H5Pclose(properties);
  H5Gclose(g);
  H5Fclose(f);
  ASSERT_TRUE(readH5Matches(list, read, error)) << error;
  ASSERT_EQ(read.size(), 1u);
  // Row (3, 1) fills position 3 and row (0, 4) position 0; positions 1 and 2 keep -1 and score 0.
  EXPECT_EQ(read[0].matches0, (std::vector<std::int32_t>{4, -1, -1, 1}));
  EXPECT_EQ(read[0].scores0, (std::vector<float>{0.8f, 0, 0, 0.9f}));
}

TEST(H5Features, RefusesInconsistentEntriesAndUnreadableFiles) {
  test::TempFolder folder;
  const std::string path = folder.file("f.h5");
  struct Case { const char* name; H5ImageFeatures image; const char* error; };
  // Three keypoints of length 4 have 3 scores and 12 descriptor values; dropping one leaves 2 and
  // 11, and each case breaks a single rule.
  H5ImageFeatures noScores = features("a.png", 3, 4);
  noScores.scores.pop_back();
  H5ImageFeatures shortDescriptors = features("a.png", 3, 4);
  shortDescriptors.descriptors.pop_back();
  H5ImageFeatures unnamed = features("", 1, 4);
  const Case cases[] = {
      {"scores", noScores, "scores of a.png do not match its keypoints"},
      {"descriptors", shortDescriptors, "descriptors of a.png do not match its keypoints"},
      {"name", unnamed, "an image without a name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(writeH5Features(path, {c.image}, error));
    EXPECT_EQ(error, "cannot write HDF5 features " + path + ": " + c.error);
  }
  std::string error;
  // Each entry is valid alone, so the refusal comes from the repeated name.
  EXPECT_FALSE(writeH5Features(path, {features("a", 1, 1), features("a", 1, 1)}, error));
  EXPECT_EQ(error, "cannot write HDF5 features " + path + ": repeated name a");
  std::vector<H5ImageFeatures> read;
  test::writeFile(folder.file("text.h5"), "plain text, not HDF5\n");
  EXPECT_FALSE(readH5Features(folder.file("text.h5"), read, error));
  EXPECT_EQ(error, "cannot read HDF5 file " + folder.file("text.h5"));
  // An empty list passes the entry checks, so the call gets as far as creating the file and fails
  // there.
  EXPECT_FALSE(writeH5Features(test::unopenablePath(), {}, error));
  EXPECT_EQ(error, "cannot create HDF5 file " + test::unopenablePath());
}

}  // namespace
}  // namespace regdesc
