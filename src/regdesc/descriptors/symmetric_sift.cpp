// Mirroring a SIFT-family record left to right.
#include <regdesc/descriptors/symmetric_sift.h>

#include <cmath>
#include <iostream>
#include <vector>

#include <regdesc/descriptors/sift.h>
#include <regdesc/descriptors/type_codes.h>

namespace regdesc {

namespace {

constexpr int segment_sift_ori_bins = 6;   // contour-segment SIFT (type bit DSEGMENT)
constexpr int mirrored_angle_slot = 34;    // a second angle, mirrored with the first
constexpr int mirrored_flag_slot = 35;     // 1 once the record has been mirrored

// Orientation bins per cell of the record's descriptor.
int orientationBins(float type) {
  // A type beyond the int range (or not a number) carries no bits.
  const bool inRange = std::isfinite(type) && std::fabs(type) < 2147483648.0f;
  const unsigned code = inRange ? static_cast<unsigned>(static_cast<int>(type)) : 0u;
  return (code & DSEGMENT) != 0 ? segment_sift_ori_bins : sift_ori_bins;
}

// pi - angle (in float), wrapped into [-pi, pi] in double. Far-off angles are reduced
// with fmod first so the loops stay short; a non-finite angle is left as it comes.
float mirrorAngle(float angle) {
  const float mirrored = angle_pi_float - angle;
  if (!std::isfinite(mirrored)) return mirrored;
  double a = mirrored;
  if (std::fabs(a) > 64 * symmetric_sift_turn) a = std::fmod(a, symmetric_sift_turn);
  while (a < -angle_pi) a += symmetric_sift_turn;
  while (a > angle_pi) a -= symmetric_sift_turn;
  return static_cast<float>(a);
}

}  // namespace

void symmetricSift(FeatureDescriptor* record, float width) {
  if (record == nullptr) return;
  const int bins = orientationBins(record->getType());
  const int length = sift_index_size * sift_index_size * bins;
  if (record->vec == nullptr || record->getSize() < length) {
    std::cout << "symmetricSift: needs a descriptor of " << length << " values, the record holds "
              << (record->vec == nullptr ? 0 : record->getSize()) << "; record unchanged" << std::endl;
    return;
  }
  const std::vector<float> old(record->vec, record->vec + length);
  for (int r = 0; r < sift_index_size; ++r) {
    for (int c = 0; c < sift_index_size; ++c) {
      float* cell = record->vec + (r * sift_index_size + c) * bins;
      const float* oldCell = old.data() + ((sift_index_size - 1 - r) * sift_index_size + c) * bins;
      cell[0] = oldCell[0];
      for (int k = 1; k < bins; ++k) cell[k] = oldCell[bins - k];
    }
  }
  float* par = record->par;
  par[SLOT_ANGLE] = mirrorAngle(par[SLOT_ANGLE]);
  par[mirrored_angle_slot] = mirrorAngle(par[mirrored_angle_slot]);
  par[mirrored_flag_slot] = 1.0f;
  par[SLOT_M12] = -par[SLOT_M12];
  par[SLOT_M21] = -par[SLOT_M21];
  par[SLOT_X] = width - par[SLOT_X];
}

}  // namespace regdesc
