// Segment: a chain of edge pixels in following order with its per-point edge angle and
// gradient magnitude, and its summary (dominant direction, centre, extent) once
// histAngle has run. The contour follower fills it; the contour-segment descriptors
// describe it. A label-level Segment only collects the chains of one edge class.
#pragma once

#include <array>
#include <vector>

namespace regdesc {

constexpr int segment_hist_bins = 12;  // orientation histogram of histAngle, 30 degrees each

class Segment {
 public:
  float scale = 0;  // 2 sqrt(larger eigenvalue of the points' covariance); set by histAngle
  float angle = 0;  // running mean angle while following; dominant direction in (-pi, pi] after
  int cx = 0;       // centre column and row; set by histAngle
  int cy = 0;
  int strong = 0;   // 1 on a label-level Segment whose class is strong
  // Per-point sequences, always of one length (the number of points). xs, ys are
  // absolute image positions while following, relative to (cx, cy) after histAngle.
  std::vector<int> xs;
  std::vector<int> ys;
  std::vector<float> angles;  // radians, continuous along the chain (may pass +-pi)
  std::vector<float> mags;
  // Chains of one label class (label-level Segment only). Owned by whoever holds this
  // record, who releases them before it; the destructor does not.
  std::vector<Segment*> pieces;
  std::array<float, segment_hist_bins> hist{};  // scratch of histAngle

  Segment() = default;
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;

  // Inserts other's points in front of this record's points (a copy, for a fresh record)
  // and takes over its angle, cx and cy; scale, strong, pieces and hist stay.
  void copy(Segment* other);
  // Appends one point.
  void addPoint(int x, int y, float pointAngle, float mag);
  int pointCount() const { return static_cast<int>(xs.size()); }
};

}  // namespace regdesc
