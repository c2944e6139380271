/*
 * Puts the COLMAP database class through small databases in temporary folders. Data is written by
 * one ColmapDatabase object, or through raw SQLite for layouts that writeKeypoints does not take,
 * and read back by a second object opened read-only, so what is compared has been through the
 * file. Several refusals are checked by the text of their message as well as by the return value.
 * The pair id functions are tested without a database, and the table definitions against those an
 * installed colmap makes.
 */
#include <regdesc/interchange/colmap_database.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <regdesc/testing/temp_folder.h>

namespace regdesc {
namespace {

// Compares bytes rather than values, so 0.0f and -0.0f differ and a NaN equals a NaN of the same
// bits; == would answer the other way in both cases.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ColmapPairId, EncodesAsColmapDoes) {
  struct Case { std::uint32_t image1, image2; std::uint64_t pairId; };
  // (1, 2) and (2, 1) both give 1 * 2147483647 + 2 = 2147483649. The last case has the greatest
  // remainder that division by the factor can leave, 2147483646, which must not carry into the
  // smaller id 5.
  const Case cases[] = {{1, 2, 2147483649ull}, {2, 1, 2147483649ull}, {3, 7, 3ull * 2147483647 + 7},
                        {2147483646, 5, 5ull * 2147483647 + 2147483646}};
  for (const Case& c : cases) {
    EXPECT_EQ(colmapPairId(c.image1, c.image2), c.pairId);
    std::uint32_t first = 0, second = 0;
    colmapPairImages(c.pairId, first, second);
    // The pair id keeps no trace of the order the images were given in, so decoding (2, 1) gives
    // 1, then 2.
    EXPECT_EQ(first, std::min(c.image1, c.image2));
    EXPECT_EQ(second, std::max(c.image1, c.image2));
  }
}

// Everything written comes back bit for bit, matches in the order they were asked for
// whichever image has the smaller id.
TEST(ColmapDatabase, RoundTripIsExact) {
  test::TempFolder folder;
  const std::string path = folder.file("db.db");
  // The first and third frames have four different entries each, so two exchanged columns would
  // show. Values such as 4.1f and 1e-7f would also reveal a detour through shortened decimal text.
  const std::vector<ColmapKeypoint> keypoints = {{10.5f, 20.25f, 4.1f, -0.3f, 0.7f, 3.9f},
                                                 {0.5f, 0.5f, 1e-3f, 0, 0, 1e-3f},
                                                 {511.5f, 383.5f, 123.456f, 1e-7f, -2.5f, 99.0f}};
  std::vector<std::uint8_t> descriptors(3 * 128);
  // 37 and 256 share no factor, so the sequence takes all 256 byte values before it repeats; zeros
  // inside the blob and bytes above 127 are both covered by the 384 bytes.
  for (std::size_t i = 0; i < descriptors.size(); ++i) descriptors[i] = static_cast<std::uint8_t>(i * 37 % 256);
  // No match has two equal indices and neither column is sorted, so a forgotten swap or a
  // reordering of the rows changes the list.
  const std::vector<ColmapMatch> matches = {{0, 1}, {2, 0}, {1, 2}};
  ColmapTwoViewGeometry geometry;
  geometry.config = ColmapTwoViewConfig::planarOrPanoramic;
  geometry.inliers = {{0, 1}, {2, 0}};
  geometry.H = {0.5, 0.1, 3, -0.2, 0.9, 4, 1e-4, 2e-5, 1};
  geometry.F = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::uint32_t camera = 0, image1 = 0, image2 = 0;
  {
    // The writer has its own block so that its destructor has run before the file is opened again
    // below.
    ColmapDatabase db;
    std::string error;
    ASSERT_TRUE(db.open(path, error)) << error;
    ASSERT_TRUE(db.begin(error)) << error;
    ASSERT_TRUE(db.addCamera(defaultColmapCamera(640, 480), camera, error)) << error;
    ASSERT_TRUE(db.addImage("b.png", camera, image1, error)) << error;
    ASSERT_TRUE(db.addImage("sub/a.png", camera, image2, error)) << error;
    ASSERT_TRUE(db.writeKeypoints(image1, keypoints, error)) << error;
    ASSERT_TRUE(db.writeDescriptors(image1, 128, descriptors, error)) << error;
    // An empty set must be accepted and read back as empty. The matches written next still index
    // into this image: storing them is expected to work without a check against the keypoints.
    ASSERT_TRUE(db.writeKeypoints(image2, {}, error)) << error;
    // Asked as (2, 1): stored under pair (1, 2) with the columns swapped.
    ASSERT_TRUE(db.writeMatches(image2, image1, matches, error)) << error;
    ASSERT_TRUE(db.writeTwoViewGeometry(image2, image1, geometry, error)) << error;
    ASSERT_TRUE(db.commit(error)) << error;
    // The name is taken, so this must fail. It comes after commit, apart from the writes under
    // test, and the reads below still use image1, so a refused call must leave that id as it was.
    EXPECT_FALSE(db.addImage("b.png", camera, image1, error));
    EXPECT_NE(error.find("cannot add image b.png in COLMAP database " + path), std::string::npos) << error;
  }
  ColmapDatabase db;
  std::string error;
  ASSERT_TRUE(db.openExisting(path, error)) << error;
  std::vector<ColmapImage> images;
  ASSERT_TRUE(db.readImages(images, error)) << error;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].name, "b.png");
  EXPECT_EQ(images[1].name, "sub/a.png");
  EXPECT_EQ(images[1].cameraId, camera);
  ColmapCamera readCamera;
  ASSERT_TRUE(db.readCamera(camera, readCamera, error)) << error;
  EXPECT_EQ(readCamera.model, ColmapCameraModel::simpleRadial);
  // For 640 x 480: focal length 1.2 * 640 = 768, centre (320, 240), k = 0.
  EXPECT_EQ(readCamera.params, (std::vector<double>{768, 320, 240, 0}));
  std::vector<ColmapKeypoint> readKeypoints;
  ASSERT_TRUE(db.readKeypoints(image1, readKeypoints, error)) << error;
  ASSERT_EQ(readKeypoints.size(), keypoints.size());
  for (std::size_t i = 0; i < keypoints.size(); ++i) {
    const ColmapKeypoint &a = keypoints[i], &b = readKeypoints[i];
    EXPECT_TRUE(sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.a11, b.a11) && sameBits(a.a12, b.a12) &&
                sameBits(a.a21, b.a21) && sameBits(a.a22, b.a22))
        << i;
  }
  ASSERT_TRUE(db.readKeypoints(image2, readKeypoints, error)) << error;
  EXPECT_TRUE(readKeypoints.empty());
  int length = 0;
  std::vector<std::uint8_t> readDescriptors;
  ASSERT_TRUE(db.readDescriptors(image1, length, readDescriptors, error)) << error;
  EXPECT_EQ(length, 128);
  EXPECT_EQ(readDescriptors, descriptors);
  std::vector<ColmapMatch> readMatches;
  bool found = false;
  ASSERT_TRUE(db.readMatches(image2, image1, readMatches, found, error)) << error;
  EXPECT_TRUE(found);
  EXPECT_EQ(readMatches, matches);
  // Asked the other way round, each match has its columns exchanged, {2, 0} becoming {0, 2}, while
  // the rows keep their order.
  ASSERT_TRUE(db.readMatches(image1, image2, readMatches, found, error)) << error;
  EXPECT_EQ(readMatches, (std::vector<ColmapMatch>{{1, 0}, {0, 2}, {2, 1}}));
  ColmapTwoViewGeometry readGeometry;
  // Asked in the order it was written, so inliers and matrices must equal the originals element by
  // element, with no tolerance.
  ASSERT_TRUE(db.readTwoViewGeometry(image2, image1, readGeometry, found, error)) << error;
  EXPECT_TRUE(found);
  EXPECT_EQ(readGeometry.config, geometry.config);
  EXPECT_EQ(readGeometry.inliers, geometry.inliers);
  EXPECT_EQ(readGeometry.H, geometry.H);
  EXPECT_EQ(readGeometry.F, geometry.F);
  EXPECT_EQ(readGeometry.qvec, geometry.qvec);
  std::vector<std::uint64_t> pairs;
  ASSERT_TRUE(db.readPairIds(false, pairs, error)) << error;
  EXPECT_EQ(pairs, std::vector<std::uint64_t>{colmapPairId(image1, image2)});
  // The vector still holds three matches from the read above. A pair without a row has to clear
  // it, and counts as success with found false, not as an error.
  ASSERT_TRUE(db.readMatches(image1, 99, readMatches, found, error)) << error;
  EXPECT_FALSE(found);
  EXPECT_TRUE(readMatches.empty());
}

// Keypoints as COLMAP's other layouts store them: 2 columns (x, y) and 4 (x, y,
// scale, orientation); a blob of the wrong size is refused with the image named.
TEST(ColmapDatabase, ReadsEveryKeypointLayout) {
  test::TempFolder folder;
  const std::string path = folder.file("db.db");
  {
    ColmapDatabase db;
    std::string error;
    std::uint32_t camera = 0, image = 0;
    ASSERT_TRUE(db.open(path, error)) << error;
    ASSERT_TRUE(db.addCamera(defaultColmapCamera(10, 10), camera, error)) << error;
    // In a new database the three images get the ids 1, 2 and 3 in this order; the rows inserted
    // below rely on that.
    for (const char* name : {"two", "four", "short"}) ASSERT_TRUE(db.addImage(name, camera, image, error)) << error;
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
  const float two[] = {1.5f, 2.5f}, four[] = {3.5f, 4.5f, 2.0f, 0.0f};
  struct Row { int image; int cols; const float* data; int bytes; };
  // The third row claims one keypoint of 6 columns, which takes 6 * 4 = 24 bytes, but brings only
  // 16.
  for (const Row& row : {Row{1, 2, two, 8}, Row{2, 4, four, 16}, Row{3, 6, four, 16}}) {
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO keypoints VALUES(?, 1, ?, ?)", -1, &insert, nullptr), SQLITE_OK);
    sqlite3_bind_int(insert, 1, row.image);
    sqlite3_bind_int(insert, 2, row.cols);
    sqlite3_bind_blob(insert, 3, row.data, row.bytes, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
  }
  sqlite3_close(raw);
  ColmapDatabase db;
  std::string error;
  ASSERT_TRUE(db.openExisting(path, error)) << error;
  std::vector<ColmapKeypoint> keypoints;
  ASSERT_TRUE(db.readKeypoints(1, keypoints, error)) << error;
  ASSERT_EQ(keypoints.size(), 1u);
  EXPECT_EQ(keypoints[0].x, 1.5f);
  EXPECT_EQ(keypoints[0].a11, 1.0f);
  ASSERT_TRUE(db.readKeypoints(2, keypoints, error)) << error;
  // Scale 2 at orientation 0 gives a11 = a22 = 2 * cos 0 = 2.
  EXPECT_EQ(keypoints[0].a11, 2.0f);
  EXPECT_EQ(keypoints[0].a22, 2.0f);
  EXPECT_FALSE(db.readKeypoints(3, keypoints, error));
  EXPECT_EQ(error, "malformed keypoints of image 3 in COLMAP database " + path + " (1 x 6)");
}

TEST(ColmapDatabase, RefusesWhatIsNoDatabase) {
  test::TempFolder folder;
  const std::string text = folder.file("notes.txt");
  test::writeFile(text, "not a database at all, but long enough to look like a file header\n");
  ColmapDatabase db;
  std::string error;
  // SQLite itself opens a file without reading its header, so the refusal needs an access to the
  // content, not just a successful open.
  EXPECT_FALSE(db.openExisting(text, error));
  // rfind from position 0 can match only at the start: the prefix is fixed, the reason that
  // follows it is left open.
  EXPECT_EQ(error.rfind("not a COLMAP database: " + text, 0), 0u) << error;
  EXPECT_FALSE(db.openExisting(folder.file("missing.db"), error));
  EXPECT_EQ(error.rfind("cannot open COLMAP database " + folder.file("missing.db"), 0), 0u) << error;
  EXPECT_FALSE(db.open(test::unopenablePath(), error));
}

// The tables are COLMAP's: same columns, types, NOT NULL and key flags as the
// database `colmap database_creator` makes. Skipped without colmap.
TEST(ColmapDatabase, SchemaIsColmaps) {
  if (std::system("command -v colmap > /dev/null 2>&1") != 0) GTEST_SKIP() << "colmap is not on PATH";
  test::TempFolder folder;
  const std::string theirs = folder.file("theirs.db"), ours = folder.file("ours.db");
  // The offscreen platform lets a colmap built with Qt start on a machine without a display.
  const std::string command = "QT_QPA_PLATFORM=offscreen colmap database_creator --database_path " + theirs +
                              " > " + folder.file("log.txt") + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "colmap database_creator failed";
  {
    ColmapDatabase db;
    std::string error;
    ASSERT_TRUE(db.open(ours, error)) << error;
  }
  // Gives each table as text, one line per column. table_info's field 0 is the column's position
  // and is skipped; fields 1 to 5 are name, type, NOT NULL, default and key flag. An integer key
  // "id" declared NOT NULL without a default reads "id INTEGER 1 null 1".
  auto describe = [](const std::string& path) {
    std::map<std::string, std::string> tables;
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    for (const char* table : {"cameras", "images", "keypoints", "descriptors", "matches", "two_view_geometries"}) {
      sqlite3_stmt* info = nullptr;
      // SQLite cannot bind a table name as a parameter, so it is put into the text, from the fixed
      // list above.
      const std::string sql = std::string("PRAGMA table_info(") + table + ")";
      sqlite3_prepare_v2(raw, sql.c_str(), -1, &info, nullptr);
      std::string columns;
      while (sqlite3_step(info) == SQLITE_ROW)
        for (int k = 1; k <= 5; ++k) {
          const unsigned char* text = sqlite3_column_text(info, k);
          // A column without a default yields a null pointer, which must not be turned into a
          // string.
          columns += (text != nullptr ? reinterpret_cast<const char*>(text) : "null") + std::string(k == 5 ? "\n" : " ");
        }
      sqlite3_finalize(info);
      tables[table] = columns;
    }
    sqlite3_close(raw);
    return tables;
  };
  const auto expected = describe(theirs), actual = describe(ours);
  for (const auto& [table, columns] : expected) {
    // table_info returns no rows for a table that does not exist, so two absent tables would
    // compare equal; this check rules that out.
    EXPECT_FALSE(columns.empty()) << table;
    EXPECT_EQ(actual.at(table), columns) << table;
  }
}

}  // namespace
}  // namespace regdesc
