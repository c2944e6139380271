// The votes of the circular orientation histogram: histogram positions of gradient
// orientations and the two bin shares of each vote, a row of samples at a time, with
// the vectors of a level (every level gives the same bits as the scalar loop here).
#pragma once

#include <cstddef>

#include <regdesc/descriptors/orientation.h>
#include <regdesc/support/angles.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

// Histogram position of orientation theta: bins of 10 degrees from -pi.
inline float histogramPosition(float theta) {
  // The rounding steps are part of the result: (theta + pi) in double, stored as
  // float; times 36 in float; divided by the full circle in double, stored as float.
  const float shifted = static_cast<float>(static_cast<double>(theta) + angle_pi);
  const float scaled = shifted * static_cast<float>(orientation_bins);
  return static_cast<float>(static_cast<double>(scaled) / rounded_full_turn);
}

// The two bins around histogram position t (t from -1 to 37) and the fraction f of the
// way from the first to the second.
struct BinPair {
  int first, second;
  float f;
};

inline BinPair binPair(float t) {
  int b = static_cast<int>(t) - (t < 0);  // floor, except that -1 gives -2 (bins 34, 35)
  const float f = t - static_cast<float>(b);
  // theta = pi after rounding lands in bins 0 and 1; the float nearest to -pi lies
  // just below -pi and lands in bins 35 and 0.
  b = b >= orientation_bins ? b - orientation_bins : b;
  b = b < 0 ? b + orientation_bins : b;
  return {b, b + 1 == orientation_bins ? 0 : b + 1, f};
}

// The shares of vote k of a row: samples of magnitude m[k], orientation theta[k] (or
// histogram position, with givenPositions) and distance weight w[k]. Samples that do not
// vote (magnitude not above 1, or an orientation that is not a number) get shares of
// exactly 0, which add nothing to their bins.
template <bool givenPositions>
inline void prepareVote(const float* m, const float* theta, const float* w, int k, float* low, float* high,
                        int* bin) {
  const float position = givenPositions ? theta[k] : histogramPosition(theta[k]);
  const bool valid = static_cast<int>(position >= -1) & static_cast<int>(position <= orientation_bins + 1);
  const bool votes = valid & static_cast<int>(m[k] > 1);
  const float mk = m[k];
  const float weight = votes ? mk : 0.0f;
  const float t = valid ? position : 0.0f;
  const BinPair bins = binPair(t);
  bin[2 * k] = bins.first;
  bin[2 * k + 1] = bins.second;
  low[k] = (1 - bins.f) * weight * w[k];
  high[k] = bins.f * weight * w[k];
}

// A run of samples of a row: magnitudes, orientations (or histogram positions) and
// distance weights of count consecutive columns.
struct VoteRun {
  const float* m;
  const float* theta;
  const float* w;
  int count;
};

// Room the vote arrays need past the last vote: the vector kernels store whole vectors.
constexpr int vote_array_slack = 16;

// prepareVote for every sample of runs[0 .. runCount - 1], the votes of the runs one
// after the other, into low, high (votes + vote_array_slack floats) and bin (twice that
// many ints); theta holds orientations, or histogram positions for the kernel of
// givenPositions. Only the samples of the runs are read.
using VotePreparer = void (*)(const VoteRun* runs, int runCount, float* low, float* high, int* bin);
VotePreparer votePreparer(SimdLevel level, bool givenPositions);

// histogramPosition of theta[0 .. count - 1] into position.
using PositionWriter = void (*)(const float* theta, float* position, std::size_t count);
PositionWriter positionWriter(SimdLevel level);

}  // namespace regdesc
