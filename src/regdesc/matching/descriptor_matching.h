// Exact descriptor matching: for every descriptor of set 1 its nearest and second
// nearest descriptor of set 2 by Euclidean distance, found by an exhaustive search, and
// the matches that pass the chosen tests (Lowe's ratio, mutual nearest neighbour,
// absolute distance). The result is the same for every thread count and instruction set.
//
// Distances. Byte-valued sets (every value an integer in 0..255, as SIFT files) of at
// most 16384 values per descriptor are compared in integer arithmetic: squared
// distances are exact. Otherwise the squared distance is the float sum over k = 0 ..
// length-1 of (a[k] - b[k])^2, in index order, each square rounded to float before it
// is added, without fused multiply-add: the plain loop
//     float s = 0; for (k...) { float d = a[k] - b[k]; s += d * d; }
// gives the same bits. (For byte-valued sets of up to 258 values both ways agree, every
// partial sum being an integer below 2^24.) Reported distances are the square roots of
// these squared distances, in double.
//
// Ties. Among equal squared distances the lower index wins: the nearest neighbour is the
// lowest index at the smallest distance; the second distance is the smallest distance
// among all other descriptors of set 2 (equal to the first when two are equally near).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <regdesc/matching/descriptor_set.h>
#include <regdesc/support/simd_level.h>

namespace regdesc {

// The second distance of a match when set 2 holds a single descriptor: there is no
// second neighbour, and a file holds no infinity.
constexpr double no_second_distance = -1;

struct MatchOptions {
  // Lowe's ratio test, R > 0: a match is kept when d1 < R * d2, evaluated on the exact
  // squared distances as d1^2 < (R * R) * d2^2 in double (R * R rounded to double first).
  // Strict, so two equally near candidates fail it. Without a second neighbour the test
  // passes. Unset: no ratio test.
  std::optional<double> ratio;
  // Keep a match only when index1 is also the nearest descriptor of set 1 to index2
  // (lowest index among equally near ones).
  bool mutual = false;
  // Absolute test, D >= 0: keep a match only when its Euclidean distance (the square
  // root in double of the squared distance) is at most D. Unset: no test.
  std::optional<double> maxDistance;
  // Worker threads: 0 every core the process may use, negative values 1.
  int threads = 1;
  // Vector level of the distance kernels (lowered to the processor's); every level gives
  // the same matches.
  SimdLevel level = simdLevel();
};

struct DescriptorMatch {
  std::size_t index1 = 0;                      // record of set 1, from 0
  std::size_t index2 = 0;                      // its nearest record of set 2, from 0
  double distance = 0;                         // Euclidean distance between them
  double secondDistance = no_second_distance;  // Euclidean distance to the second nearest
};

// Matches every descriptor of set1 against set2 and writes the kept matches to matches
// in increasing index1. An empty set gives no matches. Returns false, matches empty,
// with a one-line message when the descriptor lengths differ or are 0, a set's arrays
// disagree with its count, a set holds more than 2^31 - 33 descriptors, an option is
// out of range (ratio not positive and finite, maxDistance negative or not finite), a
// value is not finite, or float values are so large that a squared distance could
// exceed the float range.
bool matchDescriptors(const DescriptorSet& set1, const DescriptorSet& set2, const MatchOptions& options,
                      std::vector<DescriptorMatch>& matches, std::string& message);

}  // namespace regdesc
