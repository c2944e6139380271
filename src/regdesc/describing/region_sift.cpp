// Per-region SIFT sampling of the classic road on whole-image gradients.
#include <regdesc/describing/region_sift.h>

#include <algorithm>
#include <cmath>

#include <regdesc/descriptors/sift.h>

namespace regdesc {

namespace {

// Far enough outside any image, and small enough that offsets never overflow.
constexpr float coordinate_limit = 1 << 30;

int truncateCoordinate(float v) {
  if (std::isnan(v)) return -static_cast<int>(coordinate_limit);
  return static_cast<int>(std::clamp(v, -coordinate_limit, coordinate_limit));
}

}  // namespace

RegionGeometry regionGeometry(const FeatureDescriptor& record) {
  return regionGeometry(record.getX(), record.getY(), record.getScale());
}

RegionGeometry regionGeometry(float x, float y, float s) {
  RegionGeometry region;
  region.x = truncateCoordinate(x);
  region.y = truncateCoordinate(y);
  const float side = 2.0f * s - 1.0f;  // in float, as the patch side is defined
  region.side = side >= 1 && side < coordinate_limit ? static_cast<int>(side) : 0;
  region.radius = s >= 1 && s < coordinate_limit ? static_cast<int>(s) : 0;
  return region;
}

SiftWindow regionSiftWindow(const ImageContent& magnitude, const ImageContent& orientation,
                            const RegionGeometry& region) {
  SiftWindow window;
  if (region.side <= 0 || magnitude.bufferType != BUF_FLOAT ||
      orientation.bufferType != BUF_FLOAT || magnitude.width != orientation.width ||
      magnitude.height != orientation.height) {
    return window;
  }
  // The patch spans offsets -R .. side - 1 - R around the centre (R = side / 2); only
  // offsets inside the image are visited.
  const long long R = region.side / 2;
  const long long last = region.side - 1 - R;
  const long long width = magnitude.width, height = magnitude.height;
  window.magnitude = magnitude.floatGray;
  window.orientation = orientation.floatGray;
  window.centreRow = region.y;
  window.centreColumn = region.x;
  window.R = static_cast<int>(R);
  window.dyFirst = static_cast<int>(std::max<long long>(-R, -static_cast<long long>(region.y)));
  window.dyLast = static_cast<int>(std::min<long long>(last, height - 1 - region.y));
  window.dxFirst = static_cast<int>(std::max<long long>(-R, -static_cast<long long>(region.x)));
  window.dxLast = static_cast<int>(std::min<long long>(last, width - 1 - region.x));
  // The tool weights patches of the mask's size by the mask in its starting state, all
  // ones, which leaves every magnitude as it is: no mask is applied. The tool thus never
  // reads patch_mask, which a road of the region pipeline may have refilled.
  window.mask = nullptr;
  return window;
}

void sampleRegionSift(float* vec, const ImageContent& magnitude, const ImageContent& orientation,
                      const RegionGeometry& region, float angle) {
  sampleSiftWindow(vec, regionSiftWindow(magnitude, orientation, region), angle, sift_ori_bins,
                   sift_index_size, sift_range);
}

}  // namespace regdesc
