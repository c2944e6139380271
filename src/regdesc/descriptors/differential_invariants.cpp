// Differential invariants of the local jet and their descriptor.
#include <regdesc/descriptors/differential_invariants.h>

#include <cmath>
#include <iostream>

#include <regdesc/descriptors/finite_values.h>
#include <regdesc/descriptors/koen_base.h>
#include <regdesc/descriptors/local_jets.h>

namespace regdesc {

namespace {

// numerator / W, or 0 where W is 0: a flat gradient has no direction to measure the
// higher derivatives against.
float perCubedGradient(float numerator, float W) { return W == 0.0f ? 0.0f : numerator / W; }

}  // namespace

// Most terms contract the derivatives with the gradient (Lx, Ly) and its normal (Ly, -Lx), which
// turn with the pattern; this is why the results do not depend on its orientation. For Lx = 3, Ly
// = 4, Lxx = 1 and the rest 0, W is 125 and K9 is 16 / 125 = 0.128.
void koenInvariants(const float* jet, float* invariants) {
  const float Lx = jet[0], Ly = jet[1], Lxx = jet[2], Lxy = jet[3], Lyy = jet[4];
  const float Lxxx = jet[5], Lxxy = jet[6], Lxyy = jet[7], Lyyy = jet[8];
  const float Lxxxx = jet[9], Lxxxy = jet[10], Lxxyy = jet[11], Lxyyy = jet[12], Lyyyy = jet[13];

  const float g = Lx * Lx + Ly * Ly;
  const float d = static_cast<float>(std::sqrt(static_cast<double>(g)));  // double, stored as float
  // W can reach 0 for a gradient that is not 0: d = 1e-16 cubes to 1e-48, below the smallest
  // float, and K4 to K11 then become 0 too.
  const float W = d * d * d;

  const float x2 = Lx * Lx, x3 = x2 * Lx, x4 = x3 * Lx;
  const float y2 = Ly * Ly, y3 = y2 * Ly, y4 = y3 * Ly;
  float* K = invariants;
  K[0] = x2 + y2;
  K[1] = Lxx + Lyy;
  K[2] = x2 * Lxx + 2 * Lx * Ly * Lxy + y2 * Lyy;
  K[3] = Lxx * Lxx + 2 * Lxy * Lxy + Lyy * Lyy;
  K[4] = perCubedGradient(y3 * Lxxx - 3 * Lx * y2 * Lxxy + 3 * x2 * Ly * Lxyy - x3 * Lyyy, W);
  K[5] = perCubedGradient(
      Lx * y2 * Lxxx + (y3 - 2 * x2 * Ly) * Lxxy + (x3 - 2 * Lx * y2) * Lxyy + x2 * Ly * Lyyy, W);
  K[6] = perCubedGradient(
      x2 * Ly * Lxxx + (2 * Lx * y2 - x3) * Lxxy + (y3 - 2 * x2 * Ly) * Lxyy - Lx * y2 * Lyyy, W);
  K[7] = perCubedGradient(x3 * Lxxx + 3 * x2 * Ly * Lxxy + 3 * Lx * y2 * Lxyy + y3 * Lyyy, W);
  K[8] = perCubedGradient(Lx * Ly * (Lxx - Lyy) + (y2 - x2) * Lxy, W);
  K[9] = perCubedGradient(y2 * Lxx - 2 * Lx * Ly * Lxy + x2 * Lyy, W);
  K[10] = perCubedGradient(y4 * Lxxxx - 4 * Lx * y3 * Lxxxy + 6 * x2 * y2 * Lxxyy -
                               4 * x3 * Ly * Lxyyy + x4 * Lyyyy,
                           W);
  K[11] = perCubedGradient(x4 * Lxxxx + 4 * x3 * Ly * Lxxxy + 6 * x2 * y2 * Lxxyy +
                               4 * Lx * y3 * Lxyyy + y4 * Lyyyy,
                           W);
  // Must come last: the W == 0 test does not catch overflow, where a quotient can be inf / inf.
  zeroNonFinite(K, differential_invariant_count);
}

void computeKoen(ImageContent* patch, FeatureDescriptor* record) {
  if (record == nullptr) return;
  if (!fitsJetFilters(patch)) {
    std::cout << "computeKoen: needs a float patch of at least 21 x 21" << std::endl;
    record->allocVec(differential_invariant_count);
    return;
  }
  // The record's own vector serves as scratch space for the 14 jet values.
  computeJLA(patch, record);
  // A separate array is needed because allocVec below replaces the vector the invariants are read
  // from.
  float invariants[differential_invariant_count];
  koenInvariants(record->vec, invariants);
  record->allocVec(differential_invariant_count);
  for (int k = 0; k < differential_invariant_count; ++k) record->vec[k] = invariants[k];
  // Multiplies each value by its koen_base weight, so it has to follow the copy.
  record->changeBase(koen_base);
}

}  // namespace regdesc
