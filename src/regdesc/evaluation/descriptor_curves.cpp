// Nearest neighbours and matching curves of the evaluation, per region: a region with
// several descriptor rows counts once, at the distance of its closest pair of rows. All
// pair distances are computed once, by an exact loop over every pair of common regions; the threshold
// curve is counted in a fine histogram of them, so no list of all pairs is kept.
#include <regdesc/evaluation/descriptor_curves.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

namespace {

constexpr int distance_lanes = 8;
// Bins of the histogram of all pair distances, over [0, largest possible distance].
constexpr std::size_t distance_bins = 4096;
// Rows of image-1 regions per task of the distance pass.
constexpr std::size_t distance_chunk = 16;

// Upper bound of every pair distance: the largest norms of both sides added (triangle
// inequality). 1 when every descriptor is zero, so that bins stay defined.
double distanceBound(const RegionSet& set1, const std::vector<std::size_t>& indices1,
                     const RegionSet& set2, const std::vector<std::size_t>& indices2) {
  const auto largestNorm = [](const RegionSet& set, const std::vector<std::size_t>& indices) {
    double largest = 0;
    for (std::size_t k : indices) {
      for (std::size_t row = set.rowsBegin(k); row < set.rowsEnd(k); ++row) {
        const float* v = set.descriptor(row);
        double sum = 0;
        for (int d = 0; d < set.dimension; ++d) sum += static_cast<double>(v[d]) * v[d];
        largest = std::max(largest, std::sqrt(sum));
      }
    }
    return largest;
  };
  const double bound = largestNorm(set1, indices1) + largestNorm(set2, indices2);
  // Headroom for the float rounding of the distances themselves.
  return bound > 0 ? bound * (1 + 1e-5) : 1.0;
}

std::size_t binOf(double distance, double bound) {
  const double position = std::ceil(distance / bound * static_cast<double>(distance_bins));
  if (!(position > 0)) return 0;
  if (!(position < static_cast<double>(distance_bins))) return distance_bins;
  return static_cast<std::size_t>(position);
}

bool isGroundTruth(const std::vector<RegionPair>& truth, std::size_t index1, std::size_t index2) {
  const auto it = std::lower_bound(
      truth.begin(), truth.end(), std::make_pair(index1, index2),
      [](const RegionPair& p, const std::pair<std::size_t, std::size_t>& key) {
        return p.index1 < key.first || (p.index1 == key.first && p.index2 < key.second);
      });
  return it != truth.end() && it->index1 == index1 && it->index2 == index2;
}

CurvePoint curvePoint(double threshold, std::uint64_t correct, std::uint64_t all,
                      std::size_t truthPairs) {
  CurvePoint p;
  p.threshold = threshold;
  p.correct = correct;
  p.falseMatches = all - correct;
  p.recall = truthPairs > 0 ? static_cast<double>(correct) / static_cast<double>(truthPairs) : 0;
  p.oneMinusPrecision =
      all > 0 ? static_cast<double>(p.falseMatches) / static_cast<double>(all) : 0;
  return p;
}

// Matches accepted while a per-match value stays at or below thresholds k * top / K.
MatchingCurve sweepCurve(const char* name, std::vector<std::pair<double, bool>> values, double top,
                         int points, std::size_t truthPairs) {
  std::sort(values.begin(), values.end());
  MatchingCurve curve;
  curve.name = name;
  std::size_t taken = 0;
  std::uint64_t correct = 0;
  for (int k = 1; k <= points; ++k) {
    const double threshold = top * k / points;
    while (taken < values.size() && values[taken].first <= threshold) {
      if (values[taken].second) ++correct;
      ++taken;
    }
    curve.points.push_back(curvePoint(threshold, correct, taken, truthPairs));
  }
  curve.area = curveArea(curve.points);
  return curve;
}

// Distance of region i of set1 and region j of set2: that of their closest pair of
// descriptor rows, so a region described at several orientations matches by the best
// one. Infinite when either region has no row.
double regionDistance(const RegionSet& set1, std::size_t i, const RegionSet& set2, std::size_t j) {
  float closest = std::numeric_limits<float>::infinity();
  for (std::size_t r1 = set1.rowsBegin(i); r1 < set1.rowsEnd(i); ++r1) {
    const float* p = set1.descriptor(r1);
    for (std::size_t r2 = set2.rowsBegin(j); r2 < set2.rowsEnd(j); ++r2)
      closest = std::min(closest, squaredDescriptorDistance(p, set2.descriptor(r2), set1.dimension));
  }
  return std::sqrt(static_cast<double>(closest));
}

}  // namespace

float squaredDescriptorDistance(const float* p, const float* q, int n) {
  float lane[distance_lanes] = {};
  int k = 0;
  for (; k + distance_lanes <= n; k += distance_lanes) {
    for (int l = 0; l < distance_lanes; ++l) {
      const float d = p[k + l] - q[k + l];
      lane[l] += d * d;
    }
  }
  for (int l = 0; k < n; ++k, ++l) {
    const float d = p[k] - q[k];
    lane[l] += d * d;
  }
  return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
}

double curveArea(const std::vector<CurvePoint>& points) {
  double area = 0, x = 0, y = 0;
  for (const CurvePoint& p : points) {
    area += (p.oneMinusPrecision - x) * (y + p.recall) / 2;
    x = p.oneMinusPrecision;
    y = p.recall;
  }
  area += (1 - x) * y;
  return std::clamp(area, 0.0, 1.0);
}

void evaluateDescriptors(const RegionSet& set1, const std::vector<std::size_t>& indices1,
                         const RegionSet& set2, const std::vector<std::size_t>& indices2,
                         const std::vector<RegionPair>& groundTruth, int curvePoints, int threads,
                         RegionEvaluation& out) {
  const int dimension = set1.dimension;
  out.hasDescriptors = true;
  out.dimension = dimension;
  const double bound = distanceBound(set1, indices1, set2, indices2);

  // Nearest and second nearest neighbour of every row, and the histogram of all
  // distances (one per task, added afterwards: integer counts, so order is free).
  const std::size_t rows = indices1.size();
  std::vector<NearestNeighbourMatch> nearest(rows);
  const std::size_t chunks = (rows + distance_chunk - 1) / distance_chunk;
  std::vector<std::vector<std::uint64_t>> histograms(chunks);
  runParallelTasks(threads, chunks, [&](std::size_t chunk) {
    std::vector<std::uint64_t>& histogram = histograms[chunk];
    histogram.assign(distance_bins + 1, 0);
    const std::size_t end = std::min(rows, (chunk + 1) * distance_chunk);
    for (std::size_t r = chunk * distance_chunk; r < end; ++r) {
      double best = std::numeric_limits<double>::infinity(), second = best;
      std::size_t bestIndex = 0;
      for (std::size_t j : indices2) {
        const double d = regionDistance(set1, indices1[r], set2, j);
        ++histogram[binOf(d, bound)];
        if (d < best) {
          second = best;
          best = d;
          bestIndex = j;
        } else if (d < second) {
          second = d;
        }
      }
      NearestNeighbourMatch& m = nearest[r];
      m.index1 = indices1[r];
      m.index2 = bestIndex;
      m.distance = best;
      if (std::isinf(second)) {
        m.distanceRatio = 0;  // a single candidate: nothing to confuse it with
      } else {
        m.distanceRatio = second > 0 ? best / second : 1.0;
      }
    }
  });
  if (indices2.empty()) nearest.clear();
  for (NearestNeighbourMatch& m : nearest) m.correct = isGroundTruth(groundTruth, m.index1, m.index2);

  std::vector<std::size_t> credited;
  for (const NearestNeighbourMatch& m : nearest)
    if (m.correct) credited.push_back(m.index2);
  std::sort(credited.begin(), credited.end());
  out.correctMatches =
      static_cast<std::size_t>(std::unique(credited.begin(), credited.end()) - credited.begin());
  const std::size_t smaller = std::min(out.common1, out.common2);
  out.matchingScore =
      smaller > 0 ? static_cast<double>(out.correctMatches) / static_cast<double>(smaller) : 0;

  // Threshold matching: every pair at or below the threshold is a match.
  std::vector<std::uint64_t> all(distance_bins + 1, 0), correct(distance_bins + 1, 0);
  for (const std::vector<std::uint64_t>& h : histograms)
    for (std::size_t b = 0; b <= distance_bins; ++b) all[b] += h[b];
  for (const RegionPair& p : groundTruth) {
    const double d = regionDistance(set1, p.index1, set2, p.index2);
    ++correct[binOf(d, bound)];
  }
  std::size_t lastBin = 0;
  for (std::size_t b = 1; b <= distance_bins; ++b) {
    all[b] += all[b - 1];
    correct[b] += correct[b - 1];
    if (all[b] > all[b - 1]) lastBin = b;
  }
  MatchingCurve threshold;
  threshold.name = "threshold";
  for (int k = 1; k <= curvePoints; ++k) {
    const std::size_t bin =
        (lastBin * static_cast<std::size_t>(k) + static_cast<std::size_t>(curvePoints) - 1) /
        static_cast<std::size_t>(curvePoints);
    threshold.points.push_back(curvePoint(bound * static_cast<double>(bin) / distance_bins,
                                          correct[bin], all[bin], out.groundTruthPairs));
  }
  threshold.area = curveArea(threshold.points);

  std::vector<std::pair<double, bool>> distances, ratios;
  double farthest = 0;
  for (const NearestNeighbourMatch& m : nearest) {
    distances.push_back({m.distance, m.correct});
    ratios.push_back({m.distanceRatio, m.correct});
    farthest = std::max(farthest, m.distance);
  }
  out.curves.clear();
  out.curves.push_back(std::move(threshold));
  out.curves.push_back(
      sweepCurve("nearest_neighbour", distances, farthest, curvePoints, out.groundTruthRegions1));
  out.curves.push_back(
      sweepCurve("distance_ratio", ratios, 1.0, curvePoints, out.groundTruthRegions1));
  out.nearestNeighbours = std::move(nearest);
}

}  // namespace regdesc
