// Diversity pruning of nested MSER candidates, most stable first.
#include <regdesc/detectors/mser_diversity.h>

#include <algorithm>

namespace regdesc {

void keepDiverseMserNodes(const std::vector<ComponentNode>& nodes,
                          const std::vector<float>& variation, double minDiversity,
                          std::vector<std::uint8_t>& kept) {
  const std::size_t count = nodes.size();
  std::vector<std::uint32_t> order;
  for (std::size_t k = 0; k < count; ++k) {
    if (kept[k]) order.push_back(static_cast<std::uint32_t>(k));
  }
  // Parents have higher indices than their descendants: on equal variations the larger
  // region comes first.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (variation[a] != variation[b]) return variation[a] < variation[b];
    return a > b;
  });
  // Ancestors too close to a kept region: they may no longer be kept.
  std::vector<std::uint8_t> covered(count, 0);
  std::fill(kept.begin(), kept.end(), 0);
  for (const std::uint32_t k : order) {
    if (covered[k]) continue;
    // An ancestor of area below reach differs from k by less than minDiversity times
    // its own area. Areas grow towards the root, so the walk stops at the first beyond.
    const double reach = nodes[k].area / (1.0 - minDiversity);
    bool nearKeptAncestor = false;
    for (std::uint32_t a = nodes[k].parent; a != no_tree_node && nodes[a].area < reach;
         a = nodes[a].parent) {
      if (kept[a]) {
        nearKeptAncestor = true;
        break;
      }
    }
    if (nearKeptAncestor) continue;
    kept[k] = 1;
    for (std::uint32_t a = nodes[k].parent; a != no_tree_node && nodes[a].area < reach;
         a = nodes[a].parent) {
      covered[a] = 1;
    }
  }
}

}  // namespace regdesc
