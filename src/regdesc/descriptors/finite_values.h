// The guard that keeps non-finite numbers out of descriptors: a "nan" or "inf" in a
// feature file stops its readers at that record, so descriptors computed from extreme
// input (values far beyond the normalised 0 .. 255) hold 0 in such places instead.
#pragma once

#include <cmath>

namespace regdesc {

// Replaces every value of values[0 .. n - 1] that is not finite by 0.
inline void zeroNonFinite(float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(values[i])) values[i] = 0.0f;
  }
}

}  // namespace regdesc
