#include <gtest/gtest.h>
#include <regdesc/detectors/mser_diversity.h>

#include <string>
#include <vector>

namespace regdesc {
namespace {

// A hand-made component tree: parent and area of each node, children first, the root
// (the whole image) last.
struct TreeNode {
  std::uint32_t parent;
  std::uint32_t area;
};

std::vector<ComponentNode> makeNodes(const std::vector<TreeNode>& shape) {
  std::vector<ComponentNode> nodes(shape.size());
  for (std::size_t k = 0; k < shape.size(); ++k) {
    nodes[k].parent = shape[k].parent;
    nodes[k].area = shape[k].area;
    nodes[k].level = static_cast<std::uint8_t>(k);
  }
  return nodes;
}

struct DiversityCase {
  const char* name;
  std::vector<TreeNode> shape;
  std::vector<float> variation;
  std::vector<std::uint8_t> candidates;
  double minDiversity;
  std::vector<std::uint8_t> kept;
};

TEST(KeepDiverseMserNodes, KeepsTheMostStableOfEachNeighbourhood) {
  // A chain 100 in 120 in 148 in the image: 100 and 120 are within 20 % of the larger,
  // 120 and 148 too, 100 and 148 are not.
  const std::vector<TreeNode> chain = {{1, 100}, {2, 120}, {3, 148}, {no_tree_node, 1000}};
  // Two disjoint regions of 100 pixels in one of 210.
  const std::vector<TreeNode> siblings = {{2, 100}, {2, 100}, {3, 210}, {no_tree_node, 1000}};
  const DiversityCase cases[] = {
      // The middle region loses to the smallest; the largest was close to the middle
      // one only, which is gone, so it stays.
      {"dropped_region_removes_nothing", chain, {0.02f, 0.05f, 0.1f, 0}, {1, 1, 1, 0}, 0.2,
       {1, 0, 1, 0}},
      {"most_stable_middle_takes_both_neighbours", chain, {0.1f, 0.05f, 0.1f, 0}, {1, 1, 1, 0},
       0.2, {0, 1, 0, 0}},
      // Equal variations: the larger region first.
      {"tie_keeps_the_larger", chain, {0.05f, 0.05f, 0.1f, 0}, {1, 1, 1, 0}, 0.2, {0, 1, 0, 0}},
      {"no_diversity_keeps_every_candidate", chain, {0.02f, 0.05f, 0.1f, 0}, {1, 1, 1, 0}, 0.0,
       {1, 1, 1, 0}},
      // The unflagged middle node neither competes nor stops the walk up the chain.
      {"only_candidates_compete", chain, {0.02f, 0.01f, 0.1f, 0}, {1, 0, 1, 0}, 0.5,
       {1, 0, 0, 0}},
      // Siblings are not nested: both stay, and both cover their parent.
      {"siblings_do_not_compete", siblings, {0.03f, 0.04f, 0.1f, 0}, {1, 1, 1, 0}, 0.6,
       {1, 1, 0, 0}},
      {"stable_parent_drops_both_children", siblings, {0.03f, 0.04f, 0.01f, 0}, {1, 1, 1, 0},
       0.6, {0, 0, 1, 0}},
  };
  for (const DiversityCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> kept = c.candidates;
    keepDiverseMserNodes(makeNodes(c.shape), c.variation, c.minDiversity, kept);
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
}  // namespace regdesc
