// Weights of the moment descriptor's 20 values: they bring the moments of the x- and
// y-derivative images to comparable ranges.
#pragma once

namespace regdesc {

constexpr int moment_descriptor_length = 20;
extern const float mom_base[moment_descriptor_length];

}  // namespace regdesc
