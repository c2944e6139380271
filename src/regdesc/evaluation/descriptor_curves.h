// The descriptor part of the evaluation: exact nearest neighbours between the common
// regions of two views, the matching score, and the recall / 1-precision curves of
// threshold, nearest-neighbour and distance-ratio matching.
#pragma once

#include <cstddef>
#include <vector>

#include <regdesc/evaluation/region_evaluation.h>

namespace regdesc {

// Squared Euclidean distance of two descriptors of length n, summed in float over 8
// interleaved lanes (lane k takes the elements k, k + 8, ...) that are then added in a
// fixed tree order: the same value on every run and thread count.
float squaredDescriptorDistance(const float* p, const float* q, int n);

// Fills the descriptor fields of out (hasDescriptors, dimension, nearestNeighbours,
// correctMatches, matchingScore, curves) for the common regions indices1 of set1 and
// indices2 of set2 (file indices, increasing). groundTruth: the pairs whose overlap
// error is below the match threshold, sorted by index1 then index2. out.common1,
// out.common2, out.groundTruthPairs and out.groundTruthRegions1 must already be set.
// Both sets must carry descriptors of the same length. curvePoints >= 2; threads >= 1.
void evaluateDescriptors(const RegionSet& set1, const std::vector<std::size_t>& indices1,
                         const RegionSet& set2, const std::vector<std::size_t>& indices2,
                         const std::vector<RegionPair>& groundTruth, int curvePoints, int threads,
                         RegionEvaluation& out);

// Area under a recall / 1-precision curve: trapezoids in the points' order from
// (0, 0), the last recall carried on to 1 - precision = 1, clamped into [0, 1].
double curveArea(const std::vector<CurvePoint>& points);

}  // namespace regdesc
