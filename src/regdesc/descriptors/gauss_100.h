// Gaussian weight by distance from a region centre, in hundredths of the radius.
#pragma once

namespace regdesc {

constexpr int gauss_100_size = 100;
extern const float gauss_100[gauss_100_size];

}  // namespace regdesc
