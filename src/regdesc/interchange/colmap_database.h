// A COLMAP database (SQLite) written and read: cameras, images, keypoints, descriptors,
// matches and two-view geometries, in the tables and blob layouts COLMAP itself creates
// (checked against `colmap database_creator`). Blobs are row-major arrays in the
// machine's byte order, as COLMAP stores them: keypoints float32 rows x 6 (2 and 4
// columns read too), descriptors uint8 rows x length, matches and inliers uint32
// rows x 2, camera parameters and F, E, H (3 x 3 row-major), qvec, tvec float64.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <regdesc/interchange/colmap_keypoints.h>

struct sqlite3;

namespace regdesc {

// COLMAP's camera models, by the numbers its cameras table stores.
enum class ColmapCameraModel : int {
  simplePinhole = 0,  // f, cx, cy
  pinhole = 1,        // fx, fy, cx, cy
  simpleRadial = 2,   // f, cx, cy, k
};

struct ColmapCamera {
  ColmapCameraModel model = ColmapCameraModel::simpleRadial;
  std::uint32_t width = 0, height = 0;
  std::vector<double> params;
  bool priorFocalLength = false;  // true: the focal length is known, not a guess
};

// The camera COLMAP's feature extraction gives an image it knows nothing about: simple
// radial, focal length 1.2 times the larger side, principal point at the image's
// centre (width / 2, height / 2 in COLMAP's pixel-corner convention), k = 0.
ColmapCamera defaultColmapCamera(std::uint32_t width, std::uint32_t height);

struct ColmapImage {
  std::uint32_t id = 0;
  std::string name;  // relative to the image folder COLMAP is given
  std::uint32_t cameraId = 0;
};

// A match of keypoint index1 in the first image with index2 in the second (from 0).
using ColmapMatch = std::array<std::uint32_t, 2>;

// COLMAP's two-view configurations (the config column).
enum class ColmapTwoViewConfig : int {
  undefined = 0, degenerate = 1, calibrated = 2, uncalibrated = 3, planar = 4,
  panoramic = 5, planarOrPanoramic = 6, watertight = 7, multiple = 8,
};

// The verified matches of an image pair and the geometry they agree with. Matrices
// are row-major; unknown ones stay zero.
struct ColmapTwoViewGeometry {
  ColmapTwoViewConfig config = ColmapTwoViewConfig::undefined;
  std::vector<ColmapMatch> inliers;
  std::array<double, 9> F{}, E{}, H{};
  std::array<double, 4> qvec{1, 0, 0, 0};
  std::array<double, 3> tvec{};
};

// Largest image id COLMAP allows, also the factor of its pair ids.
constexpr std::uint64_t colmap_max_image_id = 2147483647;

// COLMAP's id of an unordered image pair: smaller id * 2147483647 + larger id.
std::uint64_t colmapPairId(std::uint32_t image1, std::uint32_t image2);
// The two ids of a pair id, smaller first.
void colmapPairImages(std::uint64_t pairId, std::uint32_t& image1, std::uint32_t& image2);

class ColmapDatabase {
 public:
  ColmapDatabase() = default;
  ~ColmapDatabase();
  ColmapDatabase(const ColmapDatabase&) = delete;
  ColmapDatabase& operator=(const ColmapDatabase&) = delete;

  // Opens (creating when missing) the database at path and creates COLMAP's tables
  // that it lacks. False, with "cannot open COLMAP database PATH: reason", otherwise.
  bool open(const std::string& path, std::string& error);
  // Opens an existing database for reading only.
  bool openExisting(const std::string& path, std::string& error);
  void close();

  // Groups the writes that follow into one transaction (much faster); commit ends it.
  bool begin(std::string& error);
  bool commit(std::string& error);

  bool addCamera(const ColmapCamera& camera, std::uint32_t& cameraId, std::string& error);
  // Adds an image; its name must be new.
  bool addImage(const std::string& name, std::uint32_t cameraId, std::uint32_t& imageId,
                std::string& error);
  bool writeKeypoints(std::uint32_t imageId, const std::vector<ColmapKeypoint>& keypoints,
                      std::string& error);
  // count x length bytes, row-major.
  bool writeDescriptors(std::uint32_t imageId, int length, const std::vector<std::uint8_t>& bytes,
                        std::string& error);
  // Matches of image1's keypoints with image2's; stored under the pair id with the
  // smaller id's keypoints first (the columns swapped when image1 > image2).
  bool writeMatches(std::uint32_t image1, std::uint32_t image2, const std::vector<ColmapMatch>& matches,
                    std::string& error);
  bool writeTwoViewGeometry(std::uint32_t image1, std::uint32_t image2,
                            const ColmapTwoViewGeometry& geometry, std::string& error);

  // Every image, by increasing id.
  bool readImages(std::vector<ColmapImage>& images, std::string& error);
  bool readCamera(std::uint32_t cameraId, ColmapCamera& camera, std::string& error);
  // An image without a keypoints row gives none. Rows of 2 columns (x, y) read as
  // frames of scale 1, rows of 4 (x, y, scale, orientation) as similarity frames.
  bool readKeypoints(std::uint32_t imageId, std::vector<ColmapKeypoint>& keypoints, std::string& error);
  bool readDescriptors(std::uint32_t imageId, int& length, std::vector<std::uint8_t>& bytes,
                       std::string& error);
  // The matches (or inliers) of a pair as image1, image2 were asked: columns swapped
  // back when image1 > image2. A pair without a row gives none and found false.
  bool readMatches(std::uint32_t image1, std::uint32_t image2, std::vector<ColmapMatch>& matches,
                   bool& found, std::string& error);
  bool readTwoViewGeometry(std::uint32_t image1, std::uint32_t image2, ColmapTwoViewGeometry& geometry,
                           bool& found, std::string& error);
  // The pair ids of the matches table, or of the two_view_geometries table, increasing.
  bool readPairIds(bool verified, std::vector<std::uint64_t>& pairIds, std::string& error);

 private:
  bool execute(const char* sql, std::string& error);
  std::string failure(const char* what) const;

  sqlite3* handle_ = nullptr;
  std::string path_;
};

}  // namespace regdesc
