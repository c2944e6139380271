// Corner error of an estimated homography.
#include <regdesc/evaluation/homography_accuracy.h>

#include <cmath>

namespace regdesc {

bool meanCornerError(const Homography& estimate, const Homography& truth, ImageSize size1, double& error,
                     std::string& message) {
  if (size1.width == 0 || size1.height == 0) {
    message = "corner error needs a non-empty image 1";
    return false;
  }
  // Converted before subtracting, since the last pixel centre lies at size - 1: a width of 101
  // gives 100.
  const double right = static_cast<double>(size1.width) - 1, bottom = static_cast<double>(size1.height) - 1;
  const double corners[4][2] = {{0, 0}, {right, 0}, {0, bottom}, {right, bottom}};
  double sum = 0;
  for (const auto& corner : corners) {
    double ex = 0, ey = 0, tx = 0, ty = 0;
    // The estimate is tried first, so its message wins when both homographies fail at a corner.
    if (!mapPoint(estimate, corner[0], corner[1], ex, ey)) {
      message = "the estimated homography maps a corner of image 1 to infinity or behind the camera";
      return false;
    }
    if (!mapPoint(truth, corner[0], corner[1], tx, ty)) {
      message = "the true homography maps a corner of image 1 to infinity or behind the camera";
      return false;
    }
    sum += std::hypot(ex - tx, ey - ty);
  }
  // Assigned only once all four corners have mapped; an earlier refusal leaves the caller's value
  // alone.
  error = sum / 4;
  return std::isfinite(error);
}

double shareWithin(const std::vector<double>& errors, double threshold) {
  if (errors.empty()) return 0;
  std::size_t within = 0;
  // The bound is inclusive: 0.5, 1.0, 2.9 and 3.1 at threshold 1 give 2 of 4. A NaN compares
  // false, so it counts as a miss but stays in the denominator.
  for (double e : errors) within += e <= threshold ? 1 : 0;
  return static_cast<double>(within) / static_cast<double>(errors.size());
}

}  // namespace regdesc
