// The describing loop of every region road: the regions of an image in, one row per
// descriptor out (the region it describes, the angle it was computed at and its
// values), in region order and identical for every thread count. The command line
// formats the rows into the descriptor and angle files; the Python module hands them
// over as arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <regdesc/describing/descriptor_registry.h>
#include <regdesc/features/region_file.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// Processor seconds spent in each stage of a classic run (summed over threads), and the
// patch samples the descriptors covered (side x side per descriptor), for benchmarks.
// load and writing are filled by the command line around the describing loop.
struct StageTimings {
  double load = 0;         // region file and image
  double gradients = 0;    // whole-image gradients
  double orientation = 0;  // orientation histograms and dominant angles
  double sampling = 0;     // SIFT sampling, normalisation and quantisation
  double writing = 0;      // output and angle files
  unsigned long long patchSamples = 0;
};

struct DescribeOptions {
  const DescriptorInfo* descriptor = nullptr;  // null: the classic road
  // 0: one descriptor per region, upright (angle 0); 1: one, at the first dominant
  // orientation; anything else: one per dominant orientation. Both 0 and 1 record the
  // first dominant angle in the classic and colour roads' angle files.
  int angleMode = 2;
  float factor = 3.0f;    // the region pipeline's magnification of each ellipse
  // RootSIFT (descriptors/root_sift.h) of every row; for the SIFT of the classic road and
  // of the pipeline (sift), whose rows are L1-normalisable histograms. A descriptor whose
  // entry is rooted (rootsift) is rooted without it.
  bool root = false;
  float maxScale = -1.0f;  // clbp: only regions of scale below it; negative: no limit
  int threads = 1;        // 0: every core the process may use
  StageTimings* timings = nullptr;  // classic road: receives the time of each stage
  // False lets the classic road reuse the grey image's plane as working memory (saves
  // a plane on large images); true leaves the image's samples as they were converted.
  bool keepImage = false;
};

// A region that got no descriptor of its own: its rows hold zeros.
struct RegionWarning {
  std::size_t region;  // index in the region list, from 0
  std::string reason;  // a short phrase, e.g. "degenerate ellipse"
};

struct DescribedRegions {
  int length = 0;          // values per row
  bool quantised = false;  // values held in bytes (whole numbers 0..255) instead of floats
  std::vector<std::uint32_t> region;  // per row: the index of its region
  std::vector<float> angle;           // per row: the angle of the angle file, radians
  std::vector<unsigned char> bytes;   // quantised rows, length per row
  std::vector<float> values;          // other rows, length per row
  std::vector<RegionWarning> warnings;  // in region order

  std::size_t rows() const { return region.size(); }
  // Value i of row k, as a float.
  float value(std::size_t k, int i) const {
    const std::size_t at = k * static_cast<std::size_t>(length) + static_cast<std::size_t>(i);
    return quantised ? static_cast<float>(bytes[at]) : values[at];
  }
};

// Called in region order, one call at a time, as regions first .. last - 1 are done.
using RegionsDone = std::function<void(std::size_t first, std::size_t last)>;

// Describes regions of image by options.descriptor. The image is converted in place to
// grey float samples (the classic and pipeline roads; colour as (R + G + B) / 3) or to
// 8-bit colour planes (the colour road: a grey image becomes three equal planes). Every region gives at least one row except on the clbp road,
// which keeps only regions of scale below maxScale and one region per integer centre.
// A region that cannot be described (non-finite, degenerate or not positive definite
// ellipse, or outside the image) gives a row of zeros and a warning; a non-finite value
// is written as 0 and warned about too. done reports progress; messages receives the
// text the library's own stages print (clbp). False, with a one-line reason in error,
// when the image cannot be used (empty, or not convertible), or when root is asked of
// a descriptor that is not SIFT.
bool describeRegions(ImageContent& image, const std::vector<RegionEllipse>& regions,
                     const DescribeOptions& options, DescribedRegions& described,
                     const RegionsDone& done, std::ostream& messages, std::string& error);

// True for the descriptors RootSIFT applies to: the quantised SIFT of the classic road
// and of the region pipeline.
bool descriptorTakesRoot(const DescriptorInfo& descriptor);

// Why a region's ellipse cannot be described, or null: non-finite numbers, a degenerate
// ellipse (ac - b^2 = 0) or one that is not positive definite (a <= 0 or ac - b^2 < 0).
const char* ellipseProblem(const RegionEllipse& region);

}  // namespace regdesc
