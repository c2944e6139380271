// HDF5 feature and match files in the layout of learned-feature localisation pipelines.
//
// Features file: one group per image, named by the image's name (a name with "/" makes
// nested groups, as those pipelines do), holding
//   keypoints    float32 N x 2: x, y with pixel centres at integer positions (0-based;
//                our convention, and theirs: they add 0.5 only when writing to COLMAP)
//   descriptors  float32 D x N: one column per keypoint, the layout their matchers
//                read (descriptor networks produce D x N and the files keep it)
//   scores       float32 N: detection confidence (1 when the source has none)
//   image_size   int64 2: width, height
// and, written by us only when known (other readers ignore them):
//   ellipses     float64 N x 3: a, b, c of each region's ellipse a u^2 + 2 b u v + c v^2 = 1
//   angles       float32 N: each region's orientation, radians
// Matches file: one group per pair, "NAME1/NAME2" with "/" inside a name replaced by
// "-", holding
//   matches0          int32 N1: for each keypoint of image 1 the index of its match in
//                     image 2, -1 for none
//   matching_scores0  float32 N1: the match's score, 0 for none
// A pair written as an M x 2 `matches` array (other pipelines) is read as well.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace regdesc {

struct H5ImageFeatures {
  std::string name;
  std::vector<float> keypoints;    // N x 2, row-major
  std::vector<float> scores;       // N
  int length = 0;                  // D
  std::vector<float> descriptors;  // N x D row-major in memory (the file holds D x N)
  std::uint32_t width = 0, height = 0;
  std::vector<double> ellipses;    // N x 3, or empty
  std::vector<float> angles;       // N, or empty

  std::size_t count() const { return keypoints.size() / 2; }
};

struct H5PairMatches {
  std::string name1, name2;
  std::vector<std::int32_t> matches0;  // N1: index in image 2, -1 for none
  std::vector<float> scores0;          // N1
};

// Writes a new features file (an existing one is replaced). False, with a one-line
// reason naming the file, when it cannot be written or an entry is inconsistent (sizes
// that disagree, an empty or repeated name).
bool writeH5Features(const std::string& path, const std::vector<H5ImageFeatures>& images, std::string& error);
// Reads every group holding `keypoints`, in the file's name order; descriptors of any
// numeric type (float16, uint8, ...) are converted to float. A group without
// descriptors or scores gets length 0 or scores of 1.
bool readH5Features(const std::string& path, std::vector<H5ImageFeatures>& images, std::string& error);

// The pair's group name: NAME1/NAME2 with "/" inside each name replaced by "-".
std::string h5PairName(const std::string& name1, const std::string& name2);
bool writeH5Matches(const std::string& path, const std::vector<H5PairMatches>& pairs, std::string& error);
// Reads every pair group (two levels deep); name1 and name2 are the group names, with
// the "-" that stood for "/" left as it is.
bool readH5Matches(const std::string& path, std::vector<H5PairMatches>& pairs, std::string& error);

}  // namespace regdesc
