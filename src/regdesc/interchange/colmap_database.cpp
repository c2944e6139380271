// COLMAP databases through SQLite.
#include <regdesc/interchange/colmap_database.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace regdesc {

namespace {

// COLMAP's tables, as `colmap database_creator` creates them.
constexpr const char* colmap_schema =
    "CREATE TABLE IF NOT EXISTS cameras"
    "   (camera_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
    "    model INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL,"
    "    params BLOB, prior_focal_length INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS images"
    "   (image_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name TEXT NOT NULL UNIQUE,"
    "    camera_id INTEGER NOT NULL, prior_qw REAL, prior_qx REAL, prior_qy REAL, prior_qz REAL,"
    "    prior_tx REAL, prior_ty REAL, prior_tz REAL,"
    "    CONSTRAINT image_id_check CHECK(image_id >= 0 and image_id < 2147483647),"
    "    FOREIGN KEY(camera_id) REFERENCES cameras(camera_id));"
    "CREATE UNIQUE INDEX IF NOT EXISTS index_name ON images(name);"
    "CREATE TABLE IF NOT EXISTS keypoints"
    "   (image_id INTEGER PRIMARY KEY NOT NULL, rows INTEGER NOT NULL, cols INTEGER NOT NULL,"
    "    data BLOB, FOREIGN KEY(image_id) REFERENCES images(image_id) ON DELETE CASCADE);"
    "CREATE TABLE IF NOT EXISTS descriptors"
    "   (image_id INTEGER PRIMARY KEY NOT NULL, rows INTEGER NOT NULL, cols INTEGER NOT NULL,"
    "    data BLOB, FOREIGN KEY(image_id) REFERENCES images(image_id) ON DELETE CASCADE);"
    "CREATE TABLE IF NOT EXISTS matches"
    "   (pair_id INTEGER PRIMARY KEY NOT NULL, rows INTEGER NOT NULL, cols INTEGER NOT NULL,"
    "    data BLOB);"
    "CREATE TABLE IF NOT EXISTS two_view_geometries"
    "   (pair_id INTEGER PRIMARY KEY NOT NULL, rows INTEGER NOT NULL, cols INTEGER NOT NULL,"
    "    data BLOB, config INTEGER NOT NULL, F BLOB, E BLOB, H BLOB, qvec BLOB, tvec BLOB);";

// The width written by writeKeypoints. readKeypoints also accepts rows of 2 or 4 columns.
constexpr int keypoint_columns = 6;  // x, y, a11, a12, a21, a22
constexpr int match_columns = 2;

// One prepared statement, finalised when it goes out of scope.
class Statement {
 public:
  // When preparing fails, statement_ stays null and ok_ false, so each later bind or step reports
  // failure without reaching SQLite. Callers can therefore chain the calls and test for failure
  // once.
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
  // Finalising a null statement does nothing, so a failed prepare needs no special case.
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() { return statement_; }
  // Parameters are numbered from 1, whereas the sqlite3_column_ functions used for reading count
  // from 0.
  bool bind(int column, std::int64_t value) {
    return ok_ && sqlite3_bind_int64(statement_, column, value) == SQLITE_OK;
  }
  // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the text need not live
  // until step().
  bool bindText(int column, const std::string& text) {
    return ok_ && sqlite3_bind_text(statement_, column, text.c_str(), static_cast<int>(text.size()),
                                    SQLITE_TRANSIENT) == SQLITE_OK;
  }
  bool bindBlob(int column, const void* data, std::size_t bytes) {
    // An empty blob, not NULL: COLMAP reads a zero-row array either way.
    static const char nothing = 0;
    // An empty vector may return a null data(), and SQLite binds a null pointer as NULL. The
    // address of a real byte with length 0 gives a zero-length blob instead.
    return ok_ && sqlite3_bind_blob64(statement_, column, bytes == 0 ? &nothing : data, bytes,
                                      SQLITE_TRANSIENT) == SQLITE_OK;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return ok_ ? sqlite3_step(statement_) : SQLITE_ERROR; }

 private:
  sqlite3_stmt* statement_ = nullptr;
  bool ok_ = false;
};

// Copies a blob column into values; false when its size is not count values.
template <class T>
bool columnArray(sqlite3_stmt* statement, int column, std::size_t count, std::vector<T>& values) {
  // SQLite owns this memory and may release it at the next step or when the statement is
  // finalised, so the values are copied out. For NULL or an empty blob the pointer is null and the
  // size 0, which matches count 0 and is why the copy below is guarded.
  const void* data = sqlite3_column_blob(statement, column);
  const std::size_t bytes = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  // The test is exact: for 4 doubles the blob must hold 32 bytes, and 31 or 40 are both refused.
  // Nothing has been written to values by then.
  if (bytes != count * sizeof(T)) return false;
  values.resize(count);
  if (count > 0) std::memcpy(values.data(), data, bytes);
  return true;
}

// Reads a fixed number of doubles through a temporary vector, so a blob of the wrong size leaves
// values as it was. NULL also leaves it alone and counts as success, so the caller must pass an
// array that already holds its defaults.
template <std::size_t n>
bool columnMatrix(sqlite3_stmt* statement, int column, std::array<double, n>& values) {
  if (sqlite3_column_type(statement, column) == SQLITE_NULL) return true;  // unknown: zeros
  std::vector<double> read;
  if (!columnArray(statement, column, n, read)) return false;
  std::copy(read.begin(), read.end(), values.begin());
  return true;
}

// Both orders of a pair share one row, whose matches are stored with the smaller image's index
// first. Swapping is its own inverse, so the same function serves writing and reading: writing
// {10, 20} for images (7, 3) stores {20, 10}; reading (7, 3) gives {10, 20} again and reading (3,
// 7) gives {20, 10}. The list is taken by value, so a writer's list is not changed.
std::vector<ColmapMatch> ordered(std::uint32_t image1, std::uint32_t image2, std::vector<ColmapMatch> matches) {
  if (image1 > image2)
    for (ColmapMatch& match : matches) std::swap(match[0], match[1]);
  return matches;
}

}  // namespace

// Puts the principal point in the middle of the image and derives the focal length from the larger
// side. An image of 1000 x 800 gets {1200, 500, 400, 0}. The model and the prior focal length flag
// keep the defaults of ColmapCamera.
ColmapCamera defaultColmapCamera(std::uint32_t width, std::uint32_t height) {
  constexpr double focal_factor = 1.2;  // COLMAP's default focal length / larger side
  ColmapCamera camera;
  camera.width = width;
  camera.height = height;
  camera.params = {focal_factor * std::max(width, height), width / 2.0, height / 2.0, 0.0};
  return camera;
}

// Gives the same id for both orders of the images: 2 and 5 make 2 * colmap_max_image_id + 5 either
// way. The ids are widened to 64 bits before the product, which would not fit in 32. Each id must
// be below colmap_max_image_id, or different pairs could share an id.
std::uint64_t colmapPairId(std::uint32_t image1, std::uint32_t image2) {
  const std::uint64_t low = std::min(image1, image2), high = std::max(image1, image2);
  return low * colmap_max_image_id + high;
}

// Undoes colmapPairId by remainder and quotient. The smaller id comes back as image1, whatever
// order the pair was given in when the id was made.
void colmapPairImages(std::uint64_t pairId, std::uint32_t& image1, std::uint32_t& image2) {
  image2 = static_cast<std::uint32_t>(pairId % colmap_max_image_id);
  image1 = static_cast<std::uint32_t>(pairId / colmap_max_image_id);
}

ColmapDatabase::~ColmapDatabase() { close(); }

// Clearing the handle makes repeated calls harmless, which open(), its error paths and the
// destructor rely on. sqlite3_close refuses while a statement is still unfinalised; the methods
// keep theirs as locals, so none outlives its call. A transaction that was begun but not committed
// is rolled back.
void ColmapDatabase::close() {
  if (handle_ != nullptr) sqlite3_close(handle_);
  handle_ = nullptr;
}

// SQLite keeps only the message of the latest call on the connection, so this has to run right
// after the failing call, before anything else uses the handle.
std::string ColmapDatabase::failure(const char* what) const {
  return std::string(what) + " in COLMAP database " + path_ + ": " +
         (handle_ != nullptr ? sqlite3_errmsg(handle_) : "not open");
}

// Runs statements that return no rows; the text may hold several, as the schema does. SQLite
// allocates the message, so it is copied into error before sqlite3_free releases it.
bool ColmapDatabase::execute(const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(handle_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = "COLMAP database " + path_ + ": " + (message != nullptr ? message : "failed");
  sqlite3_free(message);
  return false;
}

// Opens for writing and creates the file when it is missing. The schema runs every time, but IF
// NOT EXISTS leaves existing tables and their rows alone, so results can be added to an existing
// database.
bool ColmapDatabase::open(const std::string& path, std::string& error) {
  close();
  path_ = path;
  // SQLite hands out a handle even when opening fails, except when memory runs out. The handle
  // carries the message and still has to be closed, so the message is built before close().
  if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    error = "cannot open COLMAP database " + path + ": " +
            (handle_ != nullptr ? sqlite3_errmsg(handle_) : "out of memory");
    close();
    return false;
  }
  if (!execute(colmap_schema, error)) {
    // Replaces the text set by execute() with one that says the opening failed. It must also come
    // before close(), which drops the handle.
    error = "cannot open COLMAP database " + path + ": " + sqlite3_errmsg(handle_);
    close();
    return false;
  }
  return true;
}

// Opens read-only: a missing file is an error here and is not created, and the write methods fail
// on such a connection.
bool ColmapDatabase::openExisting(const std::string& path, std::string& error) {
  close();
  path_ = path;
  if (sqlite3_open_v2(path.c_str(), &handle_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    error = "cannot open COLMAP database " + path + ": " +
            (handle_ != nullptr ? sqlite3_errmsg(handle_) : "out of memory");
    close();
    return false;
  }
  // A file that is not a database, or lacks the tables, fails here rather than later.
  Statement check(handle_, "SELECT count(*) FROM images, cameras LIMIT 0");
  // Preparing is enough for the test, since SQLite must read the file's schema to resolve the
  // table names; the query is never stepped. Only images and cameras are looked for: if another
  // table is absent, the method that reads it fails when it prepares its own query.
  if (!check.ok()) {
    error = "not a COLMAP database: " + path + " (" + sqlite3_errmsg(handle_) + ")";
    // The failed prepare left check without a statement, so it does not hold the connection open,
    // and its destructor later finalises null.
    close();
    return false;
  }
  return true;
}

// Outside a transaction SQLite commits each insert by itself, which is slow for many images.
// Writes made after begin() are kept only once commit() succeeds; closing earlier discards them.
bool ColmapDatabase::begin(std::string& error) { return execute("BEGIN TRANSACTION", error); }

bool ColmapDatabase::commit(std::string& error) { return execute("COMMIT", error); }

bool ColmapDatabase::addCamera(const ColmapCamera& camera, std::uint32_t& cameraId, std::string& error) {
  Statement insert(handle_,
                   "INSERT INTO cameras(model, width, height, params, prior_focal_length) VALUES(?, ?, ?, ?, ?)");
  // The chain stops at the first bind that fails, so the insert runs only with all values in
  // place. An INSERT returns no rows, so success is SQLITE_DONE and not SQLITE_ROW. The parameters
  // are stored as raw doubles, 8 bytes each.
  if (!insert.bind(1, static_cast<int>(camera.model)) || !insert.bind(2, camera.width) ||
      !insert.bind(3, camera.height) ||
      !insert.bindBlob(4, camera.params.data(), camera.params.size() * sizeof(double)) ||
      !insert.bind(5, camera.priorFocalLength ? 1 : 0) || insert.step() != SQLITE_DONE) {
    error = failure("cannot add a camera");
    return false;
  }
  // camera_id is an INTEGER PRIMARY KEY and so the same number as the rowid. The value belongs to
  // the connection and changes with the next insert, so it is fetched at once.
  cameraId = static_cast<std::uint32_t>(sqlite3_last_insert_rowid(handle_));
  return true;
}

// Takes the id that addCamera returned, so the camera is added first. Names are UNIQUE: a second
// image of the same name fails in step() and imageId is left unchanged. The prior pose columns are
// not listed and stay NULL.
bool ColmapDatabase::addImage(const std::string& name, std::uint32_t cameraId, std::uint32_t& imageId,
                              std::string& error) {
  Statement insert(handle_, "INSERT INTO images(name, camera_id) VALUES(?, ?)");
  if (!insert.bindText(1, name) || !insert.bind(2, cameraId) || insert.step() != SQLITE_DONE) {
    error = failure(("cannot add image " + name).c_str());
    return false;
  }
  imageId = static_cast<std::uint32_t>(sqlite3_last_insert_rowid(handle_));
  return true;
}

// Flattens the keypoints row by row into floats in the column order given at keypoint_columns: 2
// keypoints become 12 floats, a blob of 48 bytes. An empty list still writes a row, with rows = 0
// and an empty blob.
bool ColmapDatabase::writeKeypoints(std::uint32_t imageId, const std::vector<ColmapKeypoint>& keypoints,
                                    std::string& error) {
  std::vector<float> data;
  data.reserve(keypoints.size() * keypoint_columns);
  for (const ColmapKeypoint& k : keypoints) data.insert(data.end(), {k.x, k.y, k.a11, k.a12, k.a21, k.a22});
  // image_id is the primary key, so writing the same image again replaces its row and does not
  // fail or append.
  Statement insert(handle_, "INSERT OR REPLACE INTO keypoints(image_id, rows, cols, data) VALUES(?, ?, ?, ?)");
  if (!insert.bind(1, imageId) || !insert.bind(2, static_cast<std::int64_t>(keypoints.size())) ||
      !insert.bind(3, keypoint_columns) || !insert.bindBlob(4, data.data(), data.size() * sizeof(float)) ||
      insert.step() != SQLITE_DONE) {
    error = failure("cannot write keypoints");
    return false;
  }
  return true;
}

bool ColmapDatabase::writeDescriptors(std::uint32_t imageId, int length, const std::vector<std::uint8_t>& bytes,
                                      std::string& error) {
  // The length is tested first because it is the divisor. 256 bytes of length 128 make 2 rows,
  // while 200 bytes are refused. No bytes at all pass as 0 rows, and the length is still stored as
  // cols.
  if (length <= 0 || bytes.size() % static_cast<std::size_t>(length) != 0) {
    error = "descriptors of length " + std::to_string(length) + " cannot fill " + std::to_string(bytes.size()) +
            " bytes";
    return false;
  }
  Statement insert(handle_, "INSERT OR REPLACE INTO descriptors(image_id, rows, cols, data) VALUES(?, ?, ?, ?)");
  if (!insert.bind(1, imageId) || !insert.bind(2, static_cast<std::int64_t>(bytes.size() / length)) ||
      !insert.bind(3, length) || !insert.bindBlob(4, bytes.data(), bytes.size()) || insert.step() != SQLITE_DONE) {
    error = failure("cannot write descriptors");
    return false;
  }
  return true;
}

bool ColmapDatabase::writeMatches(std::uint32_t image1, std::uint32_t image2,
                                  const std::vector<ColmapMatch>& matches, std::string& error) {
  // Puts the indices in the order that the pair id implies; without this, a pair given as (larger,
  // smaller) would be read back with its sides exchanged.
  const std::vector<ColmapMatch> stored = ordered(image1, image2, matches);
  Statement insert(handle_, "INSERT OR REPLACE INTO matches(pair_id, rows, cols, data) VALUES(?, ?, ?, ?)");
  // SQLite integers are signed 64-bit, hence the cast; the readers cast the same way, so the
  // lookup finds the same key.
  if (!insert.bind(1, static_cast<std::int64_t>(colmapPairId(image1, image2))) ||
      !insert.bind(2, static_cast<std::int64_t>(stored.size())) || !insert.bind(3, match_columns) ||
      !insert.bindBlob(4, stored.data(), stored.size() * sizeof(ColmapMatch)) || insert.step() != SQLITE_DONE) {
    error = failure("cannot write matches");
    return false;
  }
  return true;
}

// Stores the inliers like writeMatches, together with the configuration and the matrices. Only the
// inliers are reordered for a pair given as (larger, smaller); the matrices and the pose are
// stored just as the caller passed them.
bool ColmapDatabase::writeTwoViewGeometry(std::uint32_t image1, std::uint32_t image2,
                                          const ColmapTwoViewGeometry& geometry, std::string& error) {
  const std::vector<ColmapMatch> stored = ordered(image1, image2, geometry.inliers);
  Statement insert(handle_,
                   "INSERT OR REPLACE INTO two_view_geometries(pair_id, rows, cols, data, config, F, E, H, qvec, tvec)"
                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The parameter numbers must follow the column list above. The matrices are always written as
  // blobs of their full size, so an unset one is stored with its current values and not as NULL.
  if (!insert.bind(1, static_cast<std::int64_t>(colmapPairId(image1, image2))) ||
      !insert.bind(2, static_cast<std::int64_t>(stored.size())) || !insert.bind(3, match_columns) ||
      !insert.bindBlob(4, stored.data(), stored.size() * sizeof(ColmapMatch)) ||
      !insert.bind(5, static_cast<int>(geometry.config)) ||
      !insert.bindBlob(6, geometry.F.data(), sizeof(geometry.F)) ||
      !insert.bindBlob(7, geometry.E.data(), sizeof(geometry.E)) ||
      !insert.bindBlob(8, geometry.H.data(), sizeof(geometry.H)) ||
      !insert.bindBlob(9, geometry.qvec.data(), sizeof(geometry.qvec)) ||
      !insert.bindBlob(10, geometry.tvec.data(), sizeof(geometry.tvec)) || insert.step() != SQLITE_DONE) {
    error = failure("cannot write a two-view geometry");
    return false;
  }
  return true;
}

// Collects the rows in a local list and hands it over only after the last one, so images is
// unchanged on failure.
bool ColmapDatabase::readImages(std::vector<ColmapImage>& images, std::string& error) {
  Statement select(handle_, "SELECT image_id, name, camera_id FROM images ORDER BY image_id");
  std::vector<ColmapImage> read;
  int status = SQLITE_ERROR;
  // The loop ends on any status but SQLITE_ROW: SQLITE_DONE after the last row, otherwise an
  // error. If the query could not be prepared, the first step() already gives SQLITE_ERROR.
  while ((status = select.step()) == SQLITE_ROW) {
    ColmapImage image;
    image.id = static_cast<std::uint32_t>(sqlite3_column_int64(select.get(), 0));
    // The text belongs to SQLite and is valid only until the next step, so it is copied into the
    // image's string.
    const unsigned char* name = sqlite3_column_text(select.get(), 1);
    image.name = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    image.cameraId = static_cast<std::uint32_t>(sqlite3_column_int64(select.get(), 2));
    read.push_back(image);
  }
  if (status != SQLITE_DONE) {
    error = failure("cannot read the images");
    return false;
  }
  images = std::move(read);
  return true;
}

bool ColmapDatabase::readCamera(std::uint32_t cameraId, ColmapCamera& camera, std::string& error) {
  Statement select(handle_, "SELECT model, width, height, params, prior_focal_length FROM cameras WHERE camera_id = ?");
  // A camera that does not exist ends in SQLITE_DONE and is an error here, unlike an image without
  // keypoints or descriptors.
  if (!select.bind(1, cameraId) || select.step() != SQLITE_ROW) {
    error = failure(("cannot read camera " + std::to_string(cameraId)).c_str());
    return false;
  }
  ColmapCamera read;
  read.model = static_cast<ColmapCameraModel>(sqlite3_column_int(select.get(), 0));
  read.width = static_cast<std::uint32_t>(sqlite3_column_int64(select.get(), 1));
  read.height = static_cast<std::uint32_t>(sqlite3_column_int64(select.get(), 2));
  // The number of parameters follows from the blob, as it differs between camera models. The
  // division rounds down, so columnArray catches a size that is no multiple of 8: 30 bytes give
  // count 3, which needs 24, and the read fails. NULL gives an empty list.
  const std::size_t count = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 3)) / sizeof(double);
  if (!columnArray(select.get(), 3, count, read.params)) {
    error = "camera " + std::to_string(cameraId) + " of COLMAP database " + path_ + " has a malformed params blob";
    return false;
  }
  read.priorFocalLength = sqlite3_column_int(select.get(), 4) != 0;
  camera = read;
  return true;
}

// An image without a row is not an error: the list comes back empty and the result is true. On
// failure keypoints keeps its old content.
bool ColmapDatabase::readKeypoints(std::uint32_t imageId, std::vector<ColmapKeypoint>& keypoints,
                                   std::string& error) {
  Statement select(handle_, "SELECT rows, cols, data FROM keypoints WHERE image_id = ?");
  const int status = select.bind(1, imageId) ? select.step() : SQLITE_ERROR;
  if (status == SQLITE_DONE) {
    keypoints.clear();
    return true;
  }
  const std::string where = "keypoints of image " + std::to_string(imageId) + " in COLMAP database " + path_;
  if (status != SQLITE_ROW) {
    error = failure("cannot read keypoints");
    return false;
  }
  const std::int64_t rows = sqlite3_column_int64(select.get(), 0);
  const int cols = sqlite3_column_int(select.get(), 1);
  std::vector<float> data;
  // Negative rows are refused before the cast to std::size_t, which would turn -1 into a huge
  // count. The size of the blob must then match rows x cols floats.
  if (rows < 0 || (cols != 2 && cols != 4 && cols != keypoint_columns) ||
      !columnArray(select.get(), 2, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), data)) {
    error = "malformed " + where + " (" + std::to_string(rows) + " x " + std::to_string(cols) + ")";
    return false;
  }
  std::vector<ColmapKeypoint> read(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < read.size(); ++i) {
    // Rows are stepped by the stored number of columns: with 4 columns, keypoint 2 starts at float
    // 8.
    const float* row = data.data() + i * static_cast<std::size_t>(cols);
    if (cols == keypoint_columns) {
      read[i] = {row[0], row[1], row[2], row[3], row[4], row[5]};
    } else {
      // Rows of 4 columns hold x, y, scale and orientation; rows of 2 hold only the position and
      // get scale 1 and orientation 0. Both are turned into the affine form that 6-column rows
      // carry directly.
      read[i] = colmapSimilarityKeypoint(row[0], row[1], cols == 4 ? row[2] : 1.0f, cols == 4 ? row[3] : 0.0f);
    }
  }
  keypoints = std::move(read);
  return true;
}

// An image without a row gives length 0 and no bytes. A row with no descriptors keeps its stored
// column count as the length, so the two cases can be told apart.
bool ColmapDatabase::readDescriptors(std::uint32_t imageId, int& length, std::vector<std::uint8_t>& bytes,
                                     std::string& error) {
  Statement select(handle_, "SELECT rows, cols, data FROM descriptors WHERE image_id = ?");
  const int status = select.bind(1, imageId) ? select.step() : SQLITE_ERROR;
  if (status == SQLITE_DONE) {
    length = 0;
    bytes.clear();
    return true;
  }
  if (status != SQLITE_ROW) {
    error = failure("cannot read descriptors");
    return false;
  }
  const std::int64_t rows = sqlite3_column_int64(select.get(), 0);
  const int cols = sqlite3_column_int(select.get(), 1);
  std::vector<std::uint8_t> read;
  if (rows < 0 || cols <= 0 ||
      !columnArray(select.get(), 2, static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), read)) {
    error = "malformed descriptors of image " + std::to_string(imageId) + " in COLMAP database " + path_;
    return false;
  }
  length = cols;
  bytes = std::move(read);
  return true;
}

// A true result only says that the query worked; found says whether the pair has a row. A pair
// stored with no matches gives found = true and an empty list. Unlike in readKeypoints, the output
// is cleared even when reading fails.
bool ColmapDatabase::readMatches(std::uint32_t image1, std::uint32_t image2, std::vector<ColmapMatch>& matches,
                                 bool& found, std::string& error) {
  Statement select(handle_, "SELECT rows, cols, data FROM matches WHERE pair_id = ?");
  const int status = select.bind(1, static_cast<std::int64_t>(colmapPairId(image1, image2))) ? select.step()
                                                                                             : SQLITE_ERROR;
  found = status == SQLITE_ROW;
  matches.clear();
  if (status == SQLITE_DONE) return true;
  // Columns may be read only while the statement stands on a row, so any other status gives -1,
  // which the test below refuses.
  const std::int64_t rows = status == SQLITE_ROW ? sqlite3_column_int64(select.get(), 0) : -1;
  std::vector<ColmapMatch> read;
  // The column count must be 2 because each row is copied as one ColmapMatch; count is therefore
  // rows alone and not rows x cols.
  if (status != SQLITE_ROW || rows < 0 || sqlite3_column_int(select.get(), 1) != match_columns ||
      !columnArray(select.get(), 2, static_cast<std::size_t>(rows), read)) {
    error = failure("cannot read matches");
    found = false;
    return false;
  }
  // Turns the stored order back into the order in which the caller named the images.
  matches = ordered(image1, image2, std::move(read));
  return true;
}

bool ColmapDatabase::readTwoViewGeometry(std::uint32_t image1, std::uint32_t image2,
                                         ColmapTwoViewGeometry& geometry, bool& found, std::string& error) {
  Statement select(handle_,
                   "SELECT rows, cols, data, config, F, E, H, qvec, tvec FROM two_view_geometries WHERE pair_id = ?");
  const int status = select.bind(1, static_cast<std::int64_t>(colmapPairId(image1, image2))) ? select.step()
                                                                                             : SQLITE_ERROR;
  found = status == SQLITE_ROW;
  // Reset before any return, so a pair without a row, or a failed read, leaves no values of an
  // earlier pair behind.
  geometry = ColmapTwoViewGeometry();
  if (status == SQLITE_DONE) return true;
  const std::int64_t rows = status == SQLITE_ROW ? sqlite3_column_int64(select.get(), 0) : -1;
  std::vector<ColmapMatch> read;
  ColmapTwoViewGeometry result;
  // A pair without inliers may hold a 0 x 0 array.
  const int cols = status == SQLITE_ROW ? sqlite3_column_int(select.get(), 1) : -1;
  // Everything is read into result, so a bad blob halfway through leaves geometry at its defaults.
  // Matrices that are NULL keep the defaults of result. The column numbers follow the SELECT,
  // where 3 is config.
  if (status != SQLITE_ROW || rows < 0 || (cols != match_columns && !(rows == 0 && cols == 0)) ||
      !columnArray(select.get(), 2, static_cast<std::size_t>(rows), read) ||
      !columnMatrix(select.get(), 4, result.F) || !columnMatrix(select.get(), 5, result.E) ||
      !columnMatrix(select.get(), 6, result.H) || !columnMatrix(select.get(), 7, result.qvec) ||
      !columnMatrix(select.get(), 8, result.tvec)) {
    error = failure("cannot read a two-view geometry");
    found = false;
    return false;
  }
  // The stored number is cast without a range check, so code that switches on config must expect
  // values outside the enumeration.
  result.config = static_cast<ColmapTwoViewConfig>(sqlite3_column_int(select.get(), 3));
  result.inliers = ordered(image1, image2, std::move(read));
  geometry = std::move(result);
  return true;
}

// Lists the pairs that have a row in two_view_geometries when verified is true, otherwise those in
// matches; rows with no matches count as well. Ordering by id sorts by the smaller image and then
// by the larger one, and colmapPairImages splits each id again. pairIds is replaced only on
// success.
bool ColmapDatabase::readPairIds(bool verified, std::vector<std::uint64_t>& pairIds, std::string& error) {
  Statement select(handle_, verified ? "SELECT pair_id FROM two_view_geometries ORDER BY pair_id"
                                     : "SELECT pair_id FROM matches ORDER BY pair_id");
  std::vector<std::uint64_t> read;
  int status = SQLITE_ERROR;
  while ((status = select.step()) == SQLITE_ROW)
    read.push_back(static_cast<std::uint64_t>(sqlite3_column_int64(select.get(), 0)));
  if (status != SQLITE_DONE) {
    error = failure("cannot read the pairs");
    return false;
  }
  pairIds = std::move(read);
  return true;
}

}  // namespace regdesc
