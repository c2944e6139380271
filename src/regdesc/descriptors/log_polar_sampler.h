// The shape context's log-polar sampler: histograms of edge orientations over rings of
// logarithmic distance and angular sectors around a patch centre (3 rings x 4 sectors x
// 8 orientations in the shape context). Cells are 8 entries apart whatever the number of
// orientation bins, which is therefore at most 8.
#pragma once

#include <regdesc/image/image_content.h>
#include <regdesc/support/angles.h>

namespace regdesc {

constexpr int log_polar_cell_stride = 8;
constexpr double log_polar_full_circle = rounded_full_turn;

// Accumulates the histogram of the centred square patch weight (half side R = width / 2)
// into vec, which the caller has zeroed: ring position ringBins ln(1 + rho / R), sector
// position (phi + pi) sectorBins / 2 pi of the offset rotated by angle. The patch must not
// be larger than mask (indexed [row][column] like the patch); a larger one prints a line
// and adds nothing. The form without mask reads the calling thread's patch_mask.
void KeyLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int oriBins, int ringBins, int sectorBins, const ImageContent& mask);
void KeyLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int oriBins, int ringBins, int sectorBins);

// Adds the sample at (row, col), weighted by the mask there (0 beyond the mask), at ring
// position ringPos and sector position sectorPos. The two unnamed values are not read.
void AddLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int row, int col, float, float, float ringPos, float sectorPos,
                     int oriBins, int ringBins, int sectorBins, const ImageContent& mask);
void AddLogPolSample(float* vec, ImageContent* weight, ImageContent* orientation, float angle,
                     int row, int col, float, float, float ringPos, float sectorPos,
                     int oriBins, int ringBins, int sectorBins);

// Distributes one sample over the 2 x 2 x 2 nearest entries: sectors and orientations wrap
// around, rings do not (shares beyond the last ring are dropped). ori in [0, 2 pi].
void PlaceInLogPolIndex(float* vec, float weight, float ori, float ringPos, float sectorPos,
                        int oriBins, int ringBins, int sectorBins);

}  // namespace regdesc
