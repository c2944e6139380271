// Contour-segment descriptor: orientation histograms along a contour piece.
#include <regdesc/segments/segment_descriptor.h>

#include <algorithm>
#include <cmath>

#include <regdesc/descriptors/sift.h>

namespace regdesc {

namespace {

// Angles further than this from [0, range] are not wrapped by repeated steps.
constexpr float wrap_limit = 1e6f;

}  // namespace

// Each point is turned by -angle and scaled to cell units, then voted into the grid by
// PlaceInIndex. The sequences are taken by value, so the caller's points stay as they are.
bool KeySample(float* vec, std::vector<int> xs, std::vector<int> ys, std::vector<float> mags,
               std::vector<float> angles, float angle, float scale, int oriBins, int indexSize,
               float range) {
  // Written as !(scale > 0) so that NaN is rejected as well.
  if (vec == nullptr || !(scale > 0) || !std::isfinite(scale) || !std::isfinite(angle) ||
      !(range > 0) || oriBins <= 0 || indexSize <= 0) {
    return false;
  }
  // Kept in double, stored as float: part of the result.
  const float e = static_cast<float>((indexSize + 1) / (2.0 * scale));
  const float sn = std::sin(-angle), cs = std::cos(angle);
  // The middle of the grid in cell units, 1.5 for four cells. With scale 5 a pixel is 5 / 10 = 0.5
  // cells, so a point 2 pixels along the dominant direction gets column 2.5.
  const double c0 = (indexSize - 1) * 0.5;
  const std::size_t n = std::min({xs.size(), ys.size(), mags.size(), angles.size()});
  for (std::size_t i = 0; i < n; ++i) {
    const float X = static_cast<float>(xs[i]), Y = static_cast<float>(ys[i]);
    const float row = static_cast<float>((cs * Y + sn * X) * e + c0);
    // Positions up to one cell outside are kept, since they still border on an outer cell.
    if (!(row > -1 && row < indexSize)) continue;
    const float col = static_cast<float>((cs * X - sn * Y) * e + c0);
    if (!(col > -1 && col < indexSize)) continue;
    float o = angles[i] - angle;
    // The limit also keeps the loops below finite: subtracting range from an infinite or huge
    // float would not change it.
    if (!std::isfinite(mags[i]) || !(std::fabs(o) < wrap_limit)) continue;
    while (o > range) o -= range;
    while (o < 0) o += range;
    PlaceInIndex(vec, mags[i], o, row, col, oriBins, indexSize, range);
  }
  return true;
}

// Needs a piece already summarised by histAngle, which makes the points relative to the centre and
// sets scale. The values are built in a local vector, so a failure leaves fd as it was.
bool computeSift(Segment* seg, FeatureDescriptor* fd) {
  if (seg == nullptr || fd == nullptr) return false;
  std::vector<float> vec(segment_length, 0.0f);
  if (!KeySample(vec.data(), seg->xs, seg->ys, seg->mags, seg->angles, seg->angle, seg->scale,
                 segment_ori_bins, segment_index_size, segment_ori_range)) {
    return false;
  }
  normalizeFeature(vec.data(), segment_length);
  fd->allocVec(segment_length);
  std::copy(vec.begin(), vec.end(), fd->vec);
  fd->setX(static_cast<float>(seg->cx));
  fd->setY(static_cast<float>(seg->cy));
  fd->setScale(seg->scale);
  fd->setAngle(seg->angle);
  fd->setType(static_cast<float>(segment_type));
  return true;
}

}  // namespace regdesc
