// Interest points of a scale space: local maxima (or extrema) of an interest measure,
// refined to sub-pixel position and sub-level scale. The points of the Hessian and
// Harris measures take their characteristic scale from the scale-normalised Laplacian;
// those of the difference of Gaussians from the difference itself.
#pragma once

#include <vector>

#include <regdesc/detectors/scale_space.h>

namespace regdesc {

enum class InterestMeasure {
  hessian,  // determinant of the Hessian: maxima over position and scale (3 x 3 x 3);
            // at the finest level also those still growing towards finer scales
  harris,   // multi-scale Harris: maxima over position at each level
  dog,      // difference of Gaussians: maxima and minima over position and scale
};

// A point found in the scale space, before any shape adaptation.
struct ScalePoint {
  float x = 0, y = 0;  // image pixels (column, row)
  float sigma = 0;     // characteristic scale, image pixels
  float response = 0;  // measure at the refined point (absolute value for DoG; for a
                       // Hessian blob finer than the finest level, part of it)
  int octave = 0;
  float level = 0;  // level of the characteristic scale, with its fraction
  int sign = 1;     // +1 for a bright blob (negative Laplacian), -1 for a dark one
};

// Largest ratio of principal curvatures that a difference-of-Gaussians point may have
// before it counts as an edge response.
constexpr float dog_edge_ratio = 10.0f;

// The points of one measure whose response exceeds threshold, in a fixed order
// (octave, level, row, column of detection). Levels are shared out over threads; the
// result does not depend on the thread count.
std::vector<ScalePoint> findScalePoints(const ScaleSpace& space, InterestMeasure measure,
                                        float threshold, int threads);

// Blur of a fractional level, in octave pixels.
float fractionalLevelSigma(float level);

}  // namespace regdesc
