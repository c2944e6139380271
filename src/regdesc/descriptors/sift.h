// SIFT descriptor: a 4 x 4 grid of 8-bin orientation histograms laid out in the
// region's orientation frame, filled by trilinear interpolation, normalised to unit
// length, clipped at 0.2, renormalised and quantised to 0..255.
// Shared by the ESIFT, shape-context, colour and segment descriptors.
#pragma once

#include <regdesc/descriptors/sift_window.h>
#include <regdesc/features/feature_descriptor.h>
#include <regdesc/image/image_content.h>
#include <regdesc/support/angles.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

constexpr float sift_clip = 0.2f;     // cap on any element after the first normalisation
constexpr double sift_quantum = 512.0;  // quantisation factor, results limited to 255

// Every form that weights samples takes the weighting mask (a float image indexed
// [row][column] like the patch, 21 x 21 in the region pipeline) as its last argument;
// the form without it reads the calling thread's patch_mask.

// The tool's form: samples the square gradient patches magnitude and orientation
// (centred on their middle sample) at the record's angle. a and b are not read.
void computeSift(ImageContent* a, ImageContent* b, ImageContent* magnitude,
                 ImageContent* orientation, FeatureDescriptor* record, const ImageContent& mask);
void computeSift(ImageContent* a, ImageContent* b, ImageContent* magnitude,
                 ImageContent* orientation, FeatureDescriptor* record);
// From a 21 x 21 float patch of a normalised region, at angle 0.
void computeSift(ImageContent* patch, FeatureDescriptor* record, const ImageContent& mask);
void computeSift(ImageContent* patch, FeatureDescriptor* record);
// Samples whole-image gradients around the record's position, radius its scale.
void computeSiftOrig(ImageContent* a, ImageContent* b, ImageContent* magnitude,
                     ImageContent* orientation, FeatureDescriptor* record,
                     const ImageContent& mask);
void computeSiftOrig(ImageContent* a, ImageContent* b, ImageContent* magnitude,
                     ImageContent* orientation, FeatureDescriptor* record);
// Does nothing.
void computeNON(ImageContent* patch, FeatureDescriptor* record);

// Accumulates the histograms of a centred patch (half side R = width / 2) into vec,
// which the caller has zeroed. Samples outside the grid rotated by angle are skipped;
// magnitudes are weighted by the mask when the patch has the mask's rows and columns.
void KeySample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int oriBins, int indexSize, float range, const ImageContent& mask);
void KeySample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int oriBins, int indexSize, float range);
// As KeySample with half side radius around column x, row y of whole images; the mask
// weights samples when radius is 10.
void KeySampleOrig(float* vec, ImageContent* magnitude, ImageContent* orientation, int x, int y,
                   int radius, float angle, int oriBins, int indexSize, float range,
                   const ImageContent& mask);
void KeySampleOrig(float* vec, ImageContent* magnitude, ImageContent* orientation, int x, int y,
                   int radius, float angle, int oriBins, int indexSize, float range);
// Adds the sample at (row, col) at grid position (rx, cx), weighted by the mask there (0
// beyond it). The two unnamed values are not read.
void AddSample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int row, int col, float, float, float rx, float cx, int oriBins, int indexSize,
               float range, const ImageContent& mask);
void AddSample(float* vec, ImageContent* magnitude, ImageContent* orientation, float angle,
               int row, int col, float, float, float rx, float cx, int oriBins, int indexSize,
               float range);

// Adds one weighted sample to the 2 x 2 x 2 nearest bins of vec.
// rx, cx: grid position, cell centres at 0..indexSize-1; ori in [0, range].
// Orientation bins wrap around; shares outside the spatial grid are dropped.
void PlaceInIndex(float* vec, float mag, float ori, float rx, float cx, int oriBins,
                  int indexSize, float range);

// Scales vec to unit length (an all-zero vector stays zero).
void NormalizeVect(float* vec, int n);
// Normalise, clip at 0.2, renormalise if anything was clipped, quantise to integers
// 0..255 (element * 512, truncated).
void normalizeFeature(float* vec, int n);

// The sampling loop of KeySample over a window: rows dy, then columns dx, ascending. The
// SIFT grid at angles within [-pi, pi] is sampled with the vectors of level (every level
// gives the same bits); the functions above use the default level.
void sampleSiftWindow(float* vec, const SiftWindow& window, float angle, int oriBins,
                      int indexSize, float range, SimdLevel level = simdLevel());

}  // namespace regdesc
