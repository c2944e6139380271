// RootSIFT: the square root of the L1-normalised SIFT histogram, whose Euclidean
// distances equal the Hellinger distance of the histograms (retrieval and matching
// users apply it by hand to SIFT). Quantised back to whole numbers 0..255 so that a
// RootSIFT file stays in the common text format, and held in the same bytes as SIFT.
#pragma once

#include <cstddef>

namespace regdesc {

// Scale of the quantisation: a value is the square root of its bin's share of the L1
// mass times this, rounded to the nearest whole number and limited to 255 (reached only
// by a bin holding more than a quarter of the mass). SIFT's own factor: on the real
// photograph pairs the largest value is below 150 and a typical one about 38; a larger
// factor did not change the matching results.
constexpr double root_sift_quantum = 512.0;

// Replaces the length whole values 0..255 of a SIFT descriptor by its RootSIFT:
//   q_i = min(255, round(root_sift_quantum * sqrt(v_i / (v_1 + ... + v_n))))
// computed in double (the sum is exact, sqrt correctly rounded), halves rounded up.
// A descriptor of zeros stays zeros.
void rootSift(unsigned char* values, std::size_t length);
// The same on whole values held as floats (a record's vec).
void rootSift(float* values, std::size_t length);

}  // namespace regdesc
