// The region part of the evaluation: the common part of the two views, the overlapping
// pairs (pruned by bounding boxes and areas before the exact overlap is computed), and
// the one-to-one correspondences of the repeatability.
#include <regdesc/evaluation/region_evaluation.h>

#include <algorithm>
#include <cmath>

#include <regdesc/evaluation/descriptor_curves.h>
#include <regdesc/evaluation/ellipse_overlap.h>
#include <regdesc/support/parallel_tasks.h>

namespace regdesc {

namespace {

// Rows of image-1 regions handed to a thread at a time.
constexpr std::size_t pair_search_chunk = 32;
// Descriptor values up to this magnitude keep every squared distance finite in float
// (1e30 per element, times a length of up to a million, stays below 3.4e38).
constexpr float max_descriptor_magnitude = 1e15f;
constexpr int max_descriptor_length = 1 << 20;
// More points than this would only make the curves' files large.
constexpr int max_curve_points = 100000;

bool descriptorsInRange(const RegionSet& set, const char* name, std::string& error) {
  if (set.dimension > max_descriptor_length) {
    error = std::string("descriptors of ") + name + " are longer than " +
            std::to_string(max_descriptor_length) + " values";
    return false;
  }
  for (float v : set.descriptors) {
    if (!(std::fabs(v) <= max_descriptor_magnitude)) {
      error = std::string("descriptor value beyond 1e15 in ") + name;
      return false;
    }
  }
  return true;
}

// Every region owns at least one descriptor row, and the rows are all owned.
bool rowsGrouped(const RegionSet& set, const char* name, std::string& error) {
  bool grouped;
  if (set.firstRow.empty()) {
    grouped = set.rowCount() == set.size();
  } else {
    grouped = set.firstRow.size() == set.size() + 1 && set.firstRow.front() == 0 &&
              set.firstRow.back() == set.rowCount() &&
              set.descriptors.size() == set.rowCount() * static_cast<std::size_t>(set.dimension);
    for (std::size_t k = 0; grouped && k < set.size(); ++k)
      grouped = set.firstRow[k] < set.firstRow[k + 1];
  }
  if (!grouped) error = std::string("the descriptor rows of ") + name + " do not give each region its rows";
  return grouped;
}

// A region of the common part, in the frame of image 1.
struct FramedRegion {
  std::size_t index;  // in its file
  EllipseRegion ellipse;
  double radius, halfWidth, halfHeight;
};

bool liesInside(const EllipseRegion& e, ImageSize size) {
  double halfWidth = 0, halfHeight = 0;
  ellipseHalfExtents(e, halfWidth, halfHeight);
  const double right = static_cast<double>(size.width) - 1;
  const double bottom = static_cast<double>(size.height) - 1;
  return e.x - halfWidth >= 0 && e.x + halfWidth <= right && e.y - halfHeight >= 0 &&
         e.y + halfHeight <= bottom;
}

FramedRegion framed(std::size_t index, const EllipseRegion& e) {
  FramedRegion r{index, e, ellipseRadius(e), 0, 0};
  ellipseHalfExtents(e, r.halfWidth, r.halfHeight);
  return r;
}

// The regions of `own` whose ellipse, mapped by toOther, lies inside otherSize. Each is
// returned in image 1's frame: as it is when toImage1 is null, else mapped by it.
std::vector<FramedRegion> commonPart(const RegionSet& own, const Homography& toOther,
                                     ImageSize otherSize, const Homography* toImage1,
                                     std::size_t& improper) {
  std::vector<FramedRegion> common;
  improper = 0;
  for (std::size_t k = 0; k < own.size(); ++k) {
    const EllipseRegion& region = own.regions[k];
    EllipseRegion mapped;
    if (!isProperEllipse(region) || !mapEllipse(toOther, region, mapped)) {
      ++improper;
      continue;
    }
    if (!liesInside(mapped, otherSize)) continue;
    common.push_back(framed(k, toImage1 ? mapped : region));
  }
  return common;
}

bool validOptions(const EvaluationOptions& o, std::string& error) {
  const auto fraction = [](double v) { return v > 0 && v <= 1; };
  if (!fraction(o.overlapThreshold) || !fraction(o.matchThreshold)) {
    error = "overlap thresholds must lie in (0, 1]";
    return false;
  }
  if (!(o.normalisedRadius > 0) || !std::isfinite(o.normalisedRadius)) {
    error = "the normalised radius must be a positive number";
    return false;
  }
  if (o.curvePoints < 2 || o.curvePoints > max_curve_points) {
    error = "a curve needs 2 to " + std::to_string(max_curve_points) + " points";
    return false;
  }
  return true;
}

// Every pair (i, j) of the common parts with normalised overlap error below
// maxError, sorted by index1 then index2.
std::vector<RegionPair> overlappingPairs(const std::vector<FramedRegion>& first,
                                         const std::vector<FramedRegion>& second,
                                         double normalisedRadius, double maxError, int threads) {
  // Second regions by centre column, for a range search per first region.
  std::vector<std::size_t> byColumn(second.size());
  for (std::size_t k = 0; k < second.size(); ++k) byColumn[k] = k;
  std::sort(byColumn.begin(), byColumn.end(), [&](std::size_t p, std::size_t q) {
    return second[p].ellipse.x < second[q].ellipse.x ||
           (second[p].ellipse.x == second[q].ellipse.x && p < q);
  });
  std::vector<double> columns(second.size());
  double widest = 0;
  for (std::size_t k = 0; k < byColumn.size(); ++k) {
    columns[k] = second[byColumn[k]].ellipse.x;
    widest = std::max(widest, second[byColumn[k]].halfWidth);
  }
  // Areas of the scaled shapes keep their ratio: error >= 1 - smaller / larger area.
  const double minAreaRatio = 1 - maxError;

  const std::size_t chunks = (first.size() + pair_search_chunk - 1) / pair_search_chunk;
  std::vector<std::vector<RegionPair>> found(chunks);
  runParallelTasks(threads, chunks, [&](std::size_t chunk) {
    const std::size_t begin = chunk * pair_search_chunk;
    const std::size_t end = std::min(first.size(), begin + pair_search_chunk);
    std::vector<RegionPair>& out = found[chunk];
    for (std::size_t i = begin; i < end; ++i) {
      const FramedRegion& p = first[i];
      const double factor = normalisedRadius / p.radius;
      const double reach = factor * (p.halfWidth + widest);
      const auto from = std::lower_bound(columns.begin(), columns.end(), p.ellipse.x - reach);
      const auto to = std::upper_bound(columns.begin(), columns.end(), p.ellipse.x + reach);
      const std::size_t rowStart = out.size();
      for (auto it = from; it != to; ++it) {
        const FramedRegion& q = second[byColumn[static_cast<std::size_t>(it - columns.begin())]];
        if (std::fabs(p.ellipse.x - q.ellipse.x) > factor * (p.halfWidth + q.halfWidth) ||
            std::fabs(p.ellipse.y - q.ellipse.y) > factor * (p.halfHeight + q.halfHeight))
          continue;
        const double ratio = (p.radius * p.radius) / (q.radius * q.radius);
        if (std::min(ratio, 1 / ratio) <= minAreaRatio) continue;
        const double error = normalisedOverlapError(p.ellipse, q.ellipse, normalisedRadius);
        if (error < maxError) out.push_back({p.index, q.index, error});
      }
      std::sort(out.begin() + static_cast<std::ptrdiff_t>(rowStart), out.end(),
                [](const RegionPair& u, const RegionPair& v) { return u.index2 < v.index2; });
    }
  });
  std::vector<RegionPair> pairs;
  for (const std::vector<RegionPair>& part : found)
    pairs.insert(pairs.end(), part.begin(), part.end());
  return pairs;
}

// Greedy one-to-one choice among the pairs below threshold: lowest error first, ties
// by index1 then index2.
std::vector<RegionPair> oneToOne(const std::vector<RegionPair>& pairs, double threshold) {
  std::vector<RegionPair> candidates;
  for (const RegionPair& p : pairs)
    if (p.overlapError < threshold) candidates.push_back(p);
  std::sort(candidates.begin(), candidates.end(), [](const RegionPair& u, const RegionPair& v) {
    if (u.overlapError != v.overlapError) return u.overlapError < v.overlapError;
    if (u.index1 != v.index1) return u.index1 < v.index1;
    return u.index2 < v.index2;
  });
  std::vector<std::size_t> used1, used2;
  std::vector<RegionPair> chosen;
  for (const RegionPair& p : candidates) {
    if (std::binary_search(used1.begin(), used1.end(), p.index1) ||
        std::binary_search(used2.begin(), used2.end(), p.index2))
      continue;
    chosen.push_back(p);
    used1.insert(std::upper_bound(used1.begin(), used1.end(), p.index1), p.index1);
    used2.insert(std::upper_bound(used2.begin(), used2.end(), p.index2), p.index2);
  }
  return chosen;
}

}  // namespace

bool evaluateRegions(const RegionSet& regions1, ImageSize size1, const RegionSet& regions2,
                     ImageSize size2, const Homography& homography,
                     const EvaluationOptions& options, RegionEvaluation& result,
                     std::string& error) {
  if (!validOptions(options, error)) return false;
  if (size1.width == 0 || size1.height == 0 || size2.width == 0 || size2.height == 0) {
    error = "image sizes must not be empty";
    return false;
  }
  Homography inverse;
  if (!invertHomography(homography, inverse)) {
    error = "the homography is singular";
    return false;
  }
  const bool withDescriptors = regions1.dimension > 0 && regions2.dimension > 0;
  if (withDescriptors && regions1.dimension != regions2.dimension) {
    error = "descriptor lengths differ: " + std::to_string(regions1.dimension) + " and " +
            std::to_string(regions2.dimension);
    return false;
  }
  if (withDescriptors && (!rowsGrouped(regions1, "regions1", error) ||
                          !rowsGrouped(regions2, "regions2", error)))
    return false;
  if (withDescriptors && (!descriptorsInRange(regions1, "regions1", error) ||
                          !descriptorsInRange(regions2, "regions2", error)))
    return false;
  const int threads = resolveThreads(options.threads);

  RegionEvaluation out;
  out.size1 = size1;
  out.size2 = size2;
  out.regions1 = regions1.size();
  out.regions2 = regions2.size();
  const std::vector<FramedRegion> first =
      commonPart(regions1, homography, size2, nullptr, out.improper1);
  const std::vector<FramedRegion> second =
      commonPart(regions2, inverse, size1, &inverse, out.improper2);
  out.common1 = first.size();
  out.common2 = second.size();

  const double maxError = std::max(options.overlapThreshold, options.matchThreshold);
  const std::vector<RegionPair> pairs =
      overlappingPairs(first, second, options.normalisedRadius, maxError, threads);
  out.correspondences = oneToOne(pairs, options.overlapThreshold);
  const std::size_t smaller = std::min(out.common1, out.common2);
  out.repeatability =
      smaller > 0 ? static_cast<double>(out.correspondences.size()) / static_cast<double>(smaller)
                  : 0.0;

  std::vector<RegionPair> groundTruth;
  for (const RegionPair& p : pairs)
    if (p.overlapError < options.matchThreshold) groundTruth.push_back(p);
  out.groundTruthPairs = groundTruth.size();
  for (std::size_t k = 0; k < groundTruth.size(); ++k)
    if (k == 0 || groundTruth[k].index1 != groundTruth[k - 1].index1) ++out.groundTruthRegions1;

  if (withDescriptors) {
    std::vector<std::size_t> indices1, indices2;
    for (const FramedRegion& r : first) indices1.push_back(r.index);
    for (const FramedRegion& r : second) indices2.push_back(r.index);
    evaluateDescriptors(regions1, indices1, regions2, indices2, groundTruth, options.curvePoints,
                        threads, out);
  }
  result = std::move(out);
  return true;
}

}  // namespace regdesc
