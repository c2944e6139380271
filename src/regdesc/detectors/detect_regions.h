// Region detection: finds interest regions of an image and returns them as feature
// records (centre, scale and shape matrix), ready for the descriptor operations or for a
// region file. One entry point dispatches on the detector's name:
//   hessian-affine   Hessian-Laplace points with affine shape adaptation (ellipses)
//   harris-affine    Harris-Laplace points with affine shape adaptation (ellipses)
//   harris-hessian   the union of the two (a place both measures find gives two records)
//   hessian-laplace  Hessian-Laplace points (circles)
//   harris-laplace   Harris-Laplace points (circles)
//   dog              difference-of-Gaussians extrema (circles)
//   dense            a grid of circles of given step and scales
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

// Region-kind bits that the detectors write into a record's type.
constexpr unsigned region_kind_hessian = 0x2;
constexpr unsigned region_kind_harris_hessian = 0x8;
constexpr unsigned region_kind_harris = 0x20;

struct DetectorOptions {
  std::string name = "hessian-affine";
  // Smallest response of a region, in the measure's own units on grey levels 0 .. 255;
  // NaN takes the detector's default (defaultDetectorThreshold). For harris-hessian it
  // is the Hessian threshold, and the Harris threshold is its default scaled by the same
  // ratio. Not used by dense.
  float threshold = std::numeric_limits<float>::quiet_NaN();
  // Keep only the strongest regions; 0 keeps all.
  int maxRegions = 0;
  // The written ellipse is radius times the characteristic scale (record scale
  // s = radius * characteristic scale).
  float radius = 3.0f;
  // Detect on the image enlarged twice as well: adds the regions whose characteristic
  // scale lies below the base blur of 1.6 pixels, at about four times the cost. Unset
  // takes the detector's default (defaultDetectorUpsample).
  std::optional<bool> upsample;
  // Worker threads; 0 takes every available core.
  int threads = 1;
  // Dense grid: pixels between neighbouring centres, and the characteristic scales of
  // the circles placed at every centre.
  float denseStep = 8.0f;
  std::vector<float> denseScales = {2.0f};
};

// The detector names, in the order listed above.
const std::vector<std::string>& detectorNames();

// The default threshold of a detector (NaN for dense and unknown names).
float defaultDetectorThreshold(const std::string& name);

// Whether a detector enlarges the image by default: every scale-space detector does.
// Their points finer than the base blur are among the most repeatable and are found
// well only there. On real view pairs (bench/real_pairs.sh) the enlarged image doubles
// the Hessian detectors' correct matches, where the two views differ in scale; the
// scale extrapolated below the finest level from the image's own resolution repeated
// as well only on resampled copies of one photograph. Dense grids do not use it.
bool defaultDetectorUpsample(const std::string& name);

// Detects the regions of image (any buffer kind with samples; colour is made grey as the
// tool does: the truncated mean of red, green and blue) and appends one new record per
// region to regions; the caller owns them. Records hold x, y (column, row, pixels), s =
// radius * characteristic scale, a symmetric shape matrix of determinant 1 (identity for
// circles), type = the detector's region-kind bit (0 for dog and dense) and extr = +1
// for a bright blob, -1 for a dark one (0 for dense). Regions whose characteristic
// ellipse leaves the image are dropped. Order: by response, strongest first, ties by y,
// then x, then scale; dense regions by y, x, scale. The result is the same for every
// thread count and vector level.
// Returns false, leaving regions unchanged, with a one-line reason in error, for bad
// options or an image without samples or with non-finite samples.
bool detectRegions(const ImageContent& image, const DetectorOptions& options, FeatureList& regions,
                   std::string& error);

}  // namespace regdesc
