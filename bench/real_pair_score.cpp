// Scores a whole chain (regions and their descriptors) on a real view pair with a known
// homography H (view 1 -> view 2), the way a user meets it: every descriptor of view 1 is
// matched to its nearest descriptor of view 2, with no region filtered out beforehand.
//   real_pair_score matches H DESCRIPTORS1 DESCRIPTORS2
// prints: descriptors1 descriptors2 correct_5px correct_overlap possible AP
//  - correct_5px: nearest-neighbour matches whose view-1 centre maps within 5 pixels of
//    the view-2 centre;
//  - correct_overlap: those whose ellipses overlap with an error below 40 % (compared in
//    view 1, regions normalised to radius 30, as the standard evaluation does);
//  - possible: descriptors of view 1 with at least one descriptor of view 2 within 5 px;
//  - AP: average precision of the matches ranked by the distance ratio (nearest over
//    second nearest, ties by index), correct at 5 px, recall over `possible`.
//   real_pair_score repeatability H W1 H1 W2 H2 OURS1 OURS2 PEER1 PEER2
// prints: n1 n2 ours peer — repeatability (40 % overlap error, radius 30) of two detectors
// at the same number of regions in the common part: each region file (strongest first)
// keeps its regions whose ellipse maps inside the other view, both detectors are cut to
// the smaller count, view by view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <regdesc/evaluation/ellipse_overlap.h>
#include <regdesc/evaluation/homography.h>
#include <regdesc/evaluation/region_evaluation.h>
#include <regdesc/evaluation/region_set.h>
#include <regdesc/matching/descriptor_matching.h>
#include <regdesc/matching/descriptor_set.h>

namespace {

using namespace regdesc;

constexpr double correct_distance = 5;      // pixels, in view 2
constexpr double max_overlap_error = 0.4;   // of a correct match by overlap
constexpr double normalised_radius = 30;    // pixels, as the standard evaluation

bool fail(const std::string& message) {
  std::fprintf(stderr, "real_pair_score: %s\n", message.c_str());
  return false;
}

EllipseRegion ellipseOf(const DescriptorRegion& r) { return {r.x, r.y, r.a, r.b, r.c}; }

bool scoreMatches(char** argv) {
  Homography h, inverse;
  DescriptorSet set1, set2;
  std::string error;
  if (!readHomographyFile(argv[0], h, error) || !readDescriptorSet(argv[1], set1, error) ||
      !readDescriptorSet(argv[2], set2, error))
    return fail(error);
  if (!invertHomography(h, inverse)) return fail(std::string("singular homography ") + argv[0]);

  // Each view-1 centre mapped into view 2; NaN when it leaves the plane's front.
  const std::size_t n1 = set1.count(), n2 = set2.count();
  std::vector<double> mx(n1, NAN), my(n1, NAN);
  for (std::size_t i = 0; i < n1; ++i)
    mapPoint(h, set1.regions[i].x, set1.regions[i].y, mx[i], my[i]);
  auto within = [&](std::size_t i, std::size_t j) {
    const double dx = mx[i] - set2.regions[j].x, dy = my[i] - set2.regions[j].y;
    return dx * dx + dy * dy <= correct_distance * correct_distance;
  };
  std::size_t possible = 0;
  for (std::size_t i = 0; i < n1; ++i)
    for (std::size_t j = 0; j < n2; ++j)
      if (within(i, j)) {
        ++possible;
        break;
      }

  std::vector<DescriptorMatch> matches;
  MatchOptions options;
  options.threads = 1;
  if (n1 > 0 && n2 > 0 && !matchDescriptors(set1, set2, options, matches, error)) return fail(error);

  struct Ranked {
    double ratio;
    std::size_t index1;
    bool correct;
  };
  std::vector<Ranked> ranked;
  std::size_t correct5 = 0, correctOverlap = 0;
  for (const DescriptorMatch& m : matches) {
    const bool correct = within(m.index1, m.index2);
    correct5 += correct;
    EllipseRegion back;
    if (mapEllipse(inverse, ellipseOf(set2.regions[m.index2]), back) &&
        isProperEllipse(ellipseOf(set1.regions[m.index1])) &&
        normalisedOverlapError(ellipseOf(set1.regions[m.index1]), back, normalised_radius) <
            max_overlap_error)
      ++correctOverlap;
    const double ratio = m.secondDistance > 0 ? m.distance / m.secondDistance : 0;
    ranked.push_back({ratio, m.index1, correct});
  }
  std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    return a.ratio != b.ratio ? a.ratio < b.ratio : a.index1 < b.index1;
  });
  double ap = 0;
  std::size_t seen = 0, hits = 0;
  for (const Ranked& r : ranked) {
    ++seen;
    if (r.correct) {
      ++hits;
      ap += static_cast<double>(hits) / static_cast<double>(seen);
    }
  }
  if (possible > 0) ap /= static_cast<double>(possible);
  std::printf("%zu %zu %zu %zu %zu %.3f\n", n1, n2, correct5, correctOverlap, possible, ap);
  return true;
}

// The regions of `set` (in order) whose ellipse, carried by `map`, has its bounding box
// inside a width x height image.
RegionSet inCommonPart(const RegionSet& set, const Homography& map, unsigned width, unsigned height) {
  RegionSet kept;
  for (const EllipseRegion& r : set.regions) {
    EllipseRegion m;
    if (!isProperEllipse(r) || !mapEllipse(map, r, m)) continue;
    double hw, hh;
    ellipseHalfExtents(m, hw, hh);
    if (m.x - hw >= 0 && m.y - hh >= 0 && m.x + hw <= width - 1.0 && m.y + hh <= height - 1.0)
      kept.regions.push_back(r);
  }
  return kept;
}

bool scoreRepeatability(char** argv) {
  Homography h, inverse;
  std::string error;
  if (!readHomographyFile(argv[0], h, error)) return fail(error);
  if (!invertHomography(h, inverse)) return fail(std::string("singular homography ") + argv[0]);
  const ImageSize size1{static_cast<unsigned>(std::atoi(argv[1])), static_cast<unsigned>(std::atoi(argv[2]))};
  const ImageSize size2{static_cast<unsigned>(std::atoi(argv[3])), static_cast<unsigned>(std::atoi(argv[4]))};
  RegionSet files[4];
  for (int k = 0; k < 4; ++k)
    if (!readRegionFile(argv[5 + k], files[k], error)) return fail(error);
  // Views 1 and 2 of ours, then of the peer; descriptors are not needed.
  RegionSet common[4];
  for (int k = 0; k < 4; ++k)
    common[k] = k % 2 == 0 ? inCommonPart(files[k], h, size2.width, size2.height)
                           : inCommonPart(files[k], inverse, size1.width, size1.height);
  const std::size_t n1 = std::min(common[0].size(), common[2].size());
  const std::size_t n2 = std::min(common[1].size(), common[3].size());
  double score[2];
  for (int who = 0; who < 2; ++who) {
    common[2 * who].regions.resize(n1);
    common[2 * who + 1].regions.resize(n2);
    EvaluationOptions options;
    options.overlapThreshold = max_overlap_error;
    options.normalisedRadius = normalised_radius;
    RegionEvaluation result;
    if (!evaluateRegions(common[2 * who], size1, common[2 * who + 1], size2, h, options, result, error))
      return fail(error);
    score[who] = result.repeatability;
  }
  std::printf("%zu %zu %.1f %.1f\n", n1, n2, 100 * score[0], 100 * score[1]);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "matches" && argc == 5) return scoreMatches(argv + 2) ? 0 : 1;
  if (mode == "repeatability" && argc == 11) return scoreRepeatability(argv + 2) ? 0 : 1;
  std::fprintf(stderr,
               "usage: real_pair_score matches H DESCRIPTORS1 DESCRIPTORS2\n"
               "       real_pair_score repeatability H W1 H1 W2 H2 OURS1 OURS2 PEER1 PEER2\n");
  return 1;
}
