// Maximally stable extremal regions of a grey image: connected sets of pixels all
// brighter (or all darker) than every pixel on their outer boundary, kept where their
// area changes least as the threshold moves. Found in linear time on the image's
// component tree; each region keeps its threshold, a seed pixel and its pixel moments,
// enough to recover its pixels and to write its ellipse.
#pragma once

#include <regdesc/detectors/mser_options.h>

#include <cstdint>
#include <string>
#include <vector>

namespace regdesc {

class ImageContent;

struct MserRegion {
  // true: every pixel has level >= `level` and the region is the 4-connected component
  // of such pixels that holds `seed` (brighter than its surroundings); false: level
  // <= `level` (darker).
  bool bright = true;
  int level = 0;           // threshold grey level, 0 .. 255
  std::uint32_t seed = 0;  // first pixel in raster order: row * width + column
  std::uint32_t area = 0;  // pixels
  float variation = 0;     // area change from delta levels below to delta above, / area
  double x = 0, y = 0;     // centroid of the pixel centres (column, row)
  // Covariance of the pixel centres: sums of (x - mean)^2, (x - mean)(y - mean),
  // (y - mean)^2 over the pixels, divided by area. Computed from exact integer sums.
  double xx = 0, xy = 0, yy = 0;
};

// The grey levels the detector sees: BUF_UCHAR samples as they are; BUF_FLOAT (and
// BUF_FLOAT_UCHAR) samples clamped to [0, 255] and truncated toward zero (NaN gives 0);
// BUF_3UCHAR as (R + G + B) / 3 truncated. False with a one-line reason for an empty
// image or another buffer kind.
bool mserGreyLevels(const ImageContent& image, std::vector<std::uint8_t>& levels,
                    std::string& error);

// Detects the maximally stable extremal regions of image (grey levels as above).
// A region's variation at its threshold l is (A+ - A-) / A, with A its area, A+ the
// area of the region holding it at l + delta and A- that of the region it grows from
// at l - delta, followed through the largest region at each level; where that path
// ends above l - delta (the region's extreme grey level), its smallest region is A-.
// A node of the image's component tree (a region from the threshold where it appears
// to the one where it grows) is a candidate when its variation is a local minimum
// along that path: not above that of its largest child nor its parent's. The
// whole image is never a region. Candidates are kept when their area lies in
// [minArea, maxArea] and their variation is at most maxVariation; then, taken from the
// most stable (smallest variation; the larger region on a tie), a candidate is dropped
// when a candidate already kept is nested with it and their areas differ by less than
// minDiversity times the larger: a region never loses to one that was dropped. Order:
// bright regions first, then dark ones; within each, by threshold in the order the
// flood meets them (bright: falling, dark: rising level), then by seed. Results are
// identical on every run. False, with a one-line reason in error and regions empty, on
// bad options, a bad image, an image too large for the tree, or an effective minimum
// area above the maximum.
bool detectMserRegions(const ImageContent& image, const MserOptions& options,
                       std::vector<MserRegion>& regions, std::string& error);

// The same on grey levels held as width x height bytes, row-major.
bool detectMserRegions(const std::uint8_t* levels, unsigned width, unsigned height,
                       const MserOptions& options, std::vector<MserRegion>& regions,
                       std::string& error);

// The pixels of a region found on levels (width x height): raster indices, ascending.
void mserRegionPixels(const std::uint8_t* levels, unsigned width, unsigned height,
                      const MserRegion& region, std::vector<std::uint32_t>& pixels);

}  // namespace regdesc
