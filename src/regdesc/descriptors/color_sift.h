// Colour SIFT: an oriented 2 x 2 grid of spatial cells around a region, each holding a
// 3 x 3 x 3 histogram of the pixels' luma and chroma (Y, U, V), filled by multilinear
// interpolation straight from a colour image and normalised like SIFT.
#pragma once

#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>

namespace regdesc {

constexpr int color_sift_cells = 2;       // 2 x 2 spatial cells
constexpr int color_sift_levels = 3;      // bins per colour coordinate
constexpr int color_sift_length =         // 108
    color_sift_cells * color_sift_cells * color_sift_levels * color_sift_levels * color_sift_levels;

// Adds one unit sample to hist, a flat [M][M][N][N][N] array indexed [c3][c4][c2][c1][c0],
// spread over the 32 neighbouring entries with multilinear weights (each partial product
// in double, rounded to float). c3 and c4 are spatial: bins floor(c); c0..c2 are
// truncated toward zero. Neighbours outside the array are dropped. The two unnamed
// values are not read.
void AddColorSample(float* hist, float c0, float c1, float c2, float c3, float c4, float, float,
                    int N, int M);

// Fills the record with the colour SIFT of the square window of half side r = s + 0.5
// around (x + 0.5, y + 0.5) (all truncated; r = 0 for a scale that is not finite),
// clipped to the image, oriented by the record's angle like SIFT's grid (cell coordinate
// p along (cos angle, sin angle) in (column, row), q along (-sin angle, cos angle), so
// the descriptor turns with the image): allocVec(108), the type gets
// the colour bit (region bits of 0xAAAA kept), then normalizeFeature. An angle outside
// [-pi, pi] (10000: none assigned) counts as 0. With r = 0, a centre outside the image
// or an image that is not BUF_3UCHAR the vector stays 0; nothing outside the image is
// read.
void computeColorSift(ImageContent* image, FeatureDescriptor* record);

}  // namespace regdesc
