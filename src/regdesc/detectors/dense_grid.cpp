// Dense grid centres along one side.
#include <regdesc/detectors/dense_grid.h>

#include <cmath>

namespace regdesc {

std::vector<float> denseGridCentres(int extent, float step) {
  std::vector<float> centres;
  if (!(step > 0) || !std::isfinite(step) || extent <= 0) return centres;
  const double count = std::floor(extent / static_cast<double>(step));
  if (count < 1) return centres;
  // The span from the first to the last centre, centred on (extent - 1) / 2.
  const double first = 0.5 * ((extent - 1) - (count - 1) * step);
  for (int k = 0; k < static_cast<int>(count); ++k)
    centres.push_back(static_cast<float>(first + k * static_cast<double>(step)));
  return centres;
}

}  // namespace regdesc
