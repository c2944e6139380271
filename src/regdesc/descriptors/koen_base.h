// Weights of the 12 differential invariants: they bring invariants of different orders
// to comparable ranges.
#pragma once

namespace regdesc {

constexpr int differential_invariant_count = 12;
extern const float koen_base[differential_invariant_count];

}  // namespace regdesc
