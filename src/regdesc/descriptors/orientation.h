// Dominant orientations: peaks of a 36-bin histogram of gradient orientations (10
// degrees each), weighted by gradient magnitude. An angle is the peak position
// measured from the start of bin 0, i.e. the gradient orientation plus pi, brought
// into (-pi, pi]: gradients towards increasing column give pi.
#pragma once

#include <vector>

#include <regdesc/image/image_content.h>
#include <regdesc/support/angles.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

constexpr int orientation_bins = 36;
constexpr float orientation_full_circle = rounded_full_turn_float;

// Appends the dominant angles of the circular neighbourhood of column x, row y of the
// whole-image gradient images. Samples vote with their magnitude when it is above 1,
// weighted by gauss_100 of their distance. A radius below 1 votes nothing. The votes of
// a row are computed with the vectors of level (every level gives the same angles).
void computeHistAngle(int x, int y, int radius, ImageContent* magnitude,
                      ImageContent* orientation, std::vector<float>& angles,
                      SimdLevel level = simdLevel());

// The histogram position of every sample of an orientation image, (theta + pi) * 36 /
// 2pi rounded as a vote rounds it, into positions: an empty image (made here) or a float
// image of the same size; anything else is left as it is. Positions serve
// computeHistAngleAtPositions for many regions of one image.
void orientationPositions(const ImageContent& orientation, ImageContent& positions,
                          SimdLevel level = simdLevel());

// Rows firstRow .. lastRow - 1 of orientationPositions, into positions, which must
// already be a float image of the orientation image's size (else nothing is written):
// disjoint row ranges can be filled by different threads.
void orientationPositionRows(const ImageContent& orientation, ImageContent& positions,
                             unsigned firstRow, unsigned lastRow, SimdLevel level = simdLevel());

// computeHistAngle(x, y, radius, ...) on the positions of the orientation image: the same
// angles, bit for bit, without computing a position per vote.
void computeHistAngleAtPositions(int x, int y, int radius, ImageContent* magnitude,
                                 ImageContent* positions, std::vector<float>& angles,
                                 SimdLevel level = simdLevel());

// Appends the dominant angles of a normalised patch (the size of mask), all samples but
// the outermost rows and columns voting with the mask (indexed [row][column] like the
// patch) as weight; samples beyond the mask do not vote.
void computeHistAngle(ImageContent* magnitude, ImageContent* orientation,
                      std::vector<float>& angles, const ImageContent& mask);
// The same with the calling thread's patch_mask.
void computeHistAngle(ImageContent* magnitude, ImageContent* orientation,
                      std::vector<float>& angles);

// One angle from the square window of half side radius (magnitudes above 15 vote,
// unweighted), or -100 when fewer than 3 % of the window's samples voted.
void computeHistAngle(ImageContent* magnitude, ImageContent* orientation, int x, int y,
                      int radius, float& angle);

// Smooths hist six times in place and appends the global maximum's angle, then the
// angles of the other local peaks above 80 % of it, in increasing bin order. range is
// the angle the bins span, limit the largest angle returned.
void findDominantAngles(float* hist, int bins, std::vector<float>& angles, float range,
                        float limit);

// One circular pass of (left + self + right) / 3.
void smoothHistogram(float* hist, int bins);

// Sub-bin offset of a peak from the parabola through three neighbouring values; 0 for
// monotonic or flat triples.
float interpPeak(float left, float centre, float right);

}  // namespace regdesc
