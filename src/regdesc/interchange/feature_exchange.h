// Our feature files' content moved into and out of the other formats: the regions and
// descriptors of each image (a descriptor file of the common format and its angle file)
// and the matches of image pairs (matches files) as one COLMAP database or as HDF5
// feature and match files. The conversions of each format are stated in
// colmap_keypoints.h, colmap_database.h and h5_features.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <regdesc/features/region_file.h>
#include <regdesc/matching/descriptor_matching.h>

namespace regdesc {

// The features of one image, as our files hold them.
struct ExchangeImage {
  std::string name;  // the image's name, relative to the image folder
  std::uint32_t width = 0, height = 0;
  std::vector<RegionEllipse> regions;
  std::vector<float> angles;  // per region, radians; empty: every region upright
  int length = 0;             // descriptor values per region; 0: regions only
  std::vector<float> values;  // regions.size() x length, row-major
};

// The matches of images[image1]'s regions with images[image2]'s.
struct ExchangePair {
  std::size_t image1 = 0, image2 = 0;
  std::vector<DescriptorMatch> matches;
};

// Reads a descriptor (or region) file of the common format and, when one is named
// (not empty), its angle file, one "angle scale" line per record. False, with a
// one-line reason naming the file, when either cannot be read or the counts disagree.
bool readExchangeImage(const std::string& descriptorFile, const std::string& angleFile, ExchangeImage& image,
                       std::string& error);

struct ColmapExportOptions {
  bool singleCamera = false;  // one camera for every image (they must share a size)
};

// Writes the images and pairs into the COLMAP database at path (created, or added to):
// per image a camera (defaultColmapCamera) unless singleCamera, the keypoints
// (colmapKeypoint) and, when length > 0, the descriptors as bytes; per pair its
// matches. False, with a one-line reason, when a region is not an ellipse, a value is
// not a whole number 0..255, a match's index is beyond its image's regions, or the
// database refuses a write; the database may then hold part of the images.
bool exportColmap(const std::string& path, const std::vector<ExchangeImage>& images,
                  const std::vector<ExchangePair>& pairs, const ColmapExportOptions& options, std::string& error);

// Reads every image of a COLMAP database with its keypoints (colmapKeypointRegion) and
// descriptors; the sizes are its camera's.
bool importColmap(const std::string& path, std::vector<ExchangeImage>& images, std::string& error);

// Writes the features file (and, when matchesPath is not empty, the matches file) of
// h5_features.h. Scores are 1: our files keep no detector response. Each group also
// holds our ellipses, `ellipses` float64 N x 3 (a, b, c), and `angles` float32 N, which
// other readers ignore and importH5 uses. A match's score is 1 - distance / second
// distance, 1 when there is no second (a single candidate, or no distances known).
bool exportH5(const std::string& featuresPath, const std::string& matchesPath,
              const std::vector<ExchangeImage>& images, const std::vector<ExchangePair>& pairs, std::string& error);

// Reads a features file: groups with our `ellipses` get them back; the others get
// circles of radius defaultRadius (pixels) around their keypoints, upright.
bool importH5(const std::string& featuresPath, float defaultRadius, std::vector<ExchangeImage>& images,
              std::string& error);

// The descriptor file text of an image in the common format (header, then per region
// "x y a b c" and its values) and its angle file text.
std::string exchangeDescriptorText(const ExchangeImage& image);
std::string exchangeAngleText(const ExchangeImage& image);

}  // namespace regdesc
