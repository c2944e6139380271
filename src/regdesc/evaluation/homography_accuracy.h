// Accuracy of an estimated homography as the field's homography benchmarks measure it:
// the mean distance between image 1's four corners mapped by the estimate and by the true
// homography, and over many pairs the share of pairs within 1, 3 and 5 pixels.
#pragma once

#include <string>
#include <vector>

#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_evaluation.h>

namespace regdesc {

// The corners are the centres of the corner pixels, (0, 0), (w - 1, 0), (0, h - 1) and
// (w - 1, h - 1). False with a one-line message when the size is empty or a corner does
// not map to a finite point in front of either camera.
bool meanCornerError(const Homography& estimate, const Homography& truth, ImageSize size1, double& error,
                     std::string& message);

// The share of errors at most threshold (0 for no errors).
double shareWithin(const std::vector<double>& errors, double threshold);

// The thresholds the benchmarks report, pixels.
inline constexpr double corner_error_thresholds[] = {1, 3, 5};

}  // namespace regdesc
