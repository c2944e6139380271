// Magnitude sqrt(dx^2 + dy^2) (float) and direction atan2(dy, dx) (taken in double,
// rounded once to float) of gradient samples, with the processor's vectors. The
// direction is libm's atan2 rounded to float, bit for bit: a vectorised arctangent whose
// error is a tiny fraction of a float step settles every sample whose float it cannot
// miss, and libm decides the rare samples that lie near the midpoint of two floats, the
// zeros and the non-finite ones.
#pragma once

#include <regdesc/support/simd_level.h>

namespace regdesc {

// magnitude and orientation may be gx and gy. Every vector level gives the same bits.
void gradientMagnitudeAndAngle(const float* gx, const float* gy, float* magnitude,
                               float* orientation, unsigned count, SimdLevel level = simdLevel());

// The plain loop, for reference.
void gradientMagnitudeAndAnglePlain(const float* gx, const float* gy, float* magnitude,
                                    float* orientation, unsigned count);

}  // namespace regdesc
