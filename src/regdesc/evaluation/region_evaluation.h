// The standard evaluation of affine regions and their descriptors between two views of
// a plane related by a homography H (image 1 -> image 2).
//
// Common part: a region of image 1 counts when its ellipse, carried into image 2 by
// the affine approximation of H at its centre, lies inside image 2; a region of image
// 2 counts when its ellipse carried back by H^-1 lies inside image 1. "Inside" means
// the ellipse's bounding box lies within [0, width - 1] x [0, height - 1], pixel
// centres at integer positions. Regions that are not proper ellipses, or whose centre
// does not map to a finite point in front of the other view, are skipped and counted.
//
// Overlap error of region i (image 1) and region j (image 2): compared in image 1,
// with j carried back by H^-1; both shapes are scaled about their own centres so that
// region i's radius becomes normalisedRadius (ellipse_overlap.h), then
// 1 - area(intersection) / area(union), exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_set.h>

namespace regdesc {

struct EvaluationOptions {
  double overlapThreshold = 0.4;  // correspondence for repeatability: error below this
  double matchThreshold = 0.5;    // correct descriptor match: error below this
  double normalisedRadius = 30;   // pixels; region i's radius during the comparison
  int threads = 1;                // 0: every available core; results never depend on it
  int curvePoints = 100;          // points per recall / 1-precision curve, 2 to 100,000
};

struct ImageSize {
  unsigned width = 0, height = 0;
};

// One overlapping pair, by the regions' indices in their files.
struct RegionPair {
  std::size_t index1 = 0, index2 = 0;
  double overlapError = 1;
};

// A nearest-neighbour descriptor match of a common region of image 1.
struct NearestNeighbourMatch {
  std::size_t index1 = 0, index2 = 0;
  double distance = 0;       // Euclidean distance of the descriptors
  double distanceRatio = 0;  // to the second nearest; 0 with a single candidate
  bool correct = false;      // overlap error below matchThreshold
};

// Recall is the share of the correct matches the strategy could make at most:
// threshold matching can accept every ground-truth pair; nearest-neighbour and
// distance-ratio matching make one match per region of image 1, so at most one
// correct match per region of image 1 that has a ground-truth partner.
struct CurvePoint {
  double threshold = 0;          // distance, or distance ratio
  double recall = 0;             // correct matches / the most correct matches possible
  double oneMinusPrecision = 0;  // false matches / matches; 0 without matches
  std::uint64_t correct = 0, falseMatches = 0;
};

// Recall against 1 - precision while the acceptance threshold grows, and the area
// under it: trapezoids in threshold order from (0, 0), the last recall carried on to
// 1 - precision = 1, clamped into [0, 1].
struct MatchingCurve {
  std::string name;  // "threshold", "nearest_neighbour" or "distance_ratio"
  std::vector<CurvePoint> points;
  double area = 0;
};

struct RegionEvaluation {
  ImageSize size1, size2;
  std::size_t regions1 = 0, regions2 = 0;    // in the files
  std::size_t improper1 = 0, improper2 = 0;  // skipped: not proper, or not mappable
  std::size_t common1 = 0, common2 = 0;      // in the common part
  // One-to-one pairs with overlap error below overlapThreshold, chosen greedily by
  // error (ties by index1, then index2), in that order.
  std::vector<RegionPair> correspondences;
  // correspondences / min(common1, common2); 0 when either is 0.
  double repeatability = 0;
  // Pairs of common regions with overlap error below matchThreshold: the ground truth
  // of the descriptor measures (a region may have several).
  std::size_t groundTruthPairs = 0;
  // Common regions of image 1 with at least one such pair.
  std::size_t groundTruthRegions1 = 0;

  bool hasDescriptors = false;
  int dimension = 0;
  // One per common region of image 1, in file order.
  std::vector<NearestNeighbourMatch> nearestNeighbours;
  // Regions of image 2 that are the correct nearest neighbour of at least one region
  // of image 1 (each counted once, so the score cannot exceed 1).
  std::size_t correctMatches = 0;
  double matchingScore = 0;           // correctMatches / min(common1, common2)
  std::vector<MatchingCurve> curves;  // threshold, nearest_neighbour, distance_ratio
};

// Evaluates regions1 (image 1, size1) against regions2 (image 2, size2) under H. The
// descriptor measures run when both sets carry descriptors of the same length; they are
// per region: a region with several descriptor rows (firstRow) is at the distance of
// its closest pair of rows from another region, and its nearest neighbour is a region. False
// with a one-line message for options out of range (thresholds in (0, 1], radius > 0,
// curvePoints in 2 .. 100,000), an empty image size, a singular H, descriptor lengths that
// differ, rows that do not give every region at least one row, or descriptors with a value beyond 1e15 or more than 2^20 values (their
// distances could overflow); result is then unchanged. The result is the same for
// every thread count.
bool evaluateRegions(const RegionSet& regions1, ImageSize size1, const RegionSet& regions2,
                     ImageSize size2, const Homography& homography,
                     const EvaluationOptions& options, RegionEvaluation& result,
                     std::string& error);

}  // namespace regdesc
