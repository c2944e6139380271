// Dense grid of region centres along one image side, for detectors that place regions
// everywhere instead of finding them (retrieval pipelines, tests).
#pragma once

#include <vector>

namespace regdesc {

// Centres along a side of `extent` pixels, `step` pixels apart: floor(extent / step)
// of them, the grid centred on the side (equal margins before the first and after the
// last, pixel centres at 0 .. extent - 1). Empty when the step exceeds the side or is
// not finite and positive.
std::vector<float> denseGridCentres(int extent, float step);

}  // namespace regdesc
