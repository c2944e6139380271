#include <gtest/gtest.h>
#include <regdesc/detectors/mser_component_tree.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace regdesc {
namespace {

using PixelSet = std::vector<std::uint32_t>;

// The 4-connected component of {level <= t} holding seed, by a plain search.
PixelSet componentAt(const std::vector<std::uint8_t>& levels, unsigned width, unsigned height,
                     std::uint32_t seed, int t) {
  PixelSet pixels;
  if (levels[seed] > t) return pixels;
  std::vector<std::uint8_t> seen(levels.size(), 0);
  seen[seed] = 1;
  pixels.push_back(seed);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const unsigned c = pixels[i] % width, r = pixels[i] / width;
    const int dc[4] = {1, -1, 0, 0}, dr[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
      const int nc = static_cast<int>(c) + dc[k], nr = static_cast<int>(r) + dr[k];
      if (nc < 0 || nr < 0 || nc >= static_cast<int>(width) || nr >= static_cast<int>(height))
        continue;
      const std::uint32_t q = static_cast<std::uint32_t>(nr) * width + nc;
      if (!seen[q] && levels[q] <= t) {
        seen[q] = 1;
        pixels.push_back(q);
      }
    }
  }
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

// Every distinct component over all thresholds, found one threshold at a time.
std::set<PixelSet> allComponents(const std::vector<std::uint8_t>& levels, unsigned width,
                                 unsigned height) {
  std::set<PixelSet> components;
  for (int t = 0; t < 256; ++t)
    for (std::uint32_t p = 0; p < levels.size(); ++p)
      if (levels[p] <= t) components.insert(componentAt(levels, width, height, p, t));
  return components;
}

struct TreeCase {
  const char* name;
  unsigned width, height;
  int maxLevel;  // levels drawn from 0 .. maxLevel
  bool invert;
};

// Checks the tree against the threshold-by-threshold components: each node is the
// component of its seed at its level, unchanged up to its parent's level, new at its
// level; parents hold their children; the nodes are exactly the distinct components.
TEST(BuildComponentTree, MatchesComponentsOfEveryThreshold) {
  const TreeCase cases[] = {
      {"few_levels", 9, 7, 3, false},    {"few_levels_inverted", 9, 7, 3, true},
      {"many_levels", 8, 8, 255, false}, {"one_row", 13, 1, 4, false},
      {"one_column", 1, 11, 4, true},    {"one_pixel", 1, 1, 255, false}};
  std::mt19937 random(7);
  for (const TreeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> image(c.width * c.height);
    for (auto& v : image) v = static_cast<std::uint8_t>(random() % (c.maxLevel + 1));
    std::vector<std::uint8_t> seen = image;  // the levels the tree is made of
    if (c.invert)
      for (auto& v : seen) v = static_cast<std::uint8_t>(255 - v);

    ComponentTree tree;
    buildComponentTree(image.data(), c.width, c.height, c.invert, 1, c.width * c.height, tree);
    ASSERT_EQ(tree.moments.size(), tree.nodes.size());
    const std::set<PixelSet> expected = allComponents(seen, c.width, c.height);
    EXPECT_EQ(tree.nodes.size(), expected.size());
    EXPECT_EQ(tree.nodes.back().parent, no_tree_node);
    EXPECT_EQ(tree.nodes.back().area, c.width * c.height);

    std::set<PixelSet> found;
    for (std::size_t k = 0; k < tree.nodes.size(); ++k) {
      const ComponentNode& node = tree.nodes[k];
      const ComponentMoments& m = tree.moments[node.moments];
      const PixelSet pixels = componentAt(seen, c.width, c.height, m.seed, node.level);
      ASSERT_EQ(pixels.size(), node.area) << "node " << k;
      EXPECT_EQ(pixels.front(), m.seed);
      std::uint64_t sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
      for (const std::uint32_t p : pixels) {
        const std::uint64_t x = p % c.width, y = p / c.width;
        sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
      }
      EXPECT_EQ(m.sumX, sx);
      EXPECT_EQ(m.sumY, sy);
      EXPECT_EQ(m.sumXX, sxx);
      EXPECT_EQ(m.sumXY, sxy);
      EXPECT_EQ(m.sumYY, syy);
      // New at its level: one level lower the seed's component is smaller.
      if (node.level > 0) {
        EXPECT_LT(componentAt(seen, c.width, c.height, m.seed, node.level - 1).size(),
                  pixels.size());
      }
      if (node.parent != no_tree_node) {
        ASSERT_LT(node.parent, tree.nodes.size());
        EXPECT_GT(node.parent, k) << "children come before their parents";
        const ComponentNode& parent = tree.nodes[node.parent];
        EXPECT_GT(parent.level, node.level);
        EXPECT_EQ(componentAt(seen, c.width, c.height, m.seed, parent.level - 1), pixels);
        const PixelSet holder = componentAt(seen, c.width, c.height, m.seed, parent.level);
        EXPECT_EQ(holder.size(), parent.area);
        EXPECT_EQ(holder.front(), tree.moments[parent.moments].seed);
      } else {
        EXPECT_EQ(k + 1, tree.nodes.size()) << "only the last node is the root";
      }
      found.insert(pixels);
    }
    EXPECT_EQ(found, expected);
  }
}

// Moments are kept only within the area range; the tree itself is complete.
TEST(BuildComponentTree, KeepsMomentsInAreaRangeOnly) {
  // Column 0..5 of one row at levels 0 1 2 3 4 5: a chain of areas 1 .. 6.
  const std::vector<std::uint8_t> image = {0, 1, 2, 3, 4, 5};
  ComponentTree tree;
  buildComponentTree(image.data(), 6, 1, false, 2, 4, tree);
  ASSERT_EQ(tree.nodes.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(tree.nodes[k].area, k + 1);
    EXPECT_EQ(tree.nodes[k].level, k);
    const bool inRange = k + 1 >= 2 && k + 1 <= 4;
    EXPECT_EQ(tree.nodes[k].moments >= 0, inRange);
  }
  ASSERT_EQ(tree.moments.size(), 3u);
  EXPECT_EQ(tree.moments[0].sumX, 0u + 1);
  EXPECT_EQ(tree.moments[2].sumXX, 0u + 1 + 4 + 9);
  EXPECT_EQ(tree.moments[2].seed, 0u);
}

TEST(BuildComponentTree, FlatImageIsOneNode) {
  const std::vector<std::uint8_t> image(30, 77);
  for (const bool invert : {false, true}) {
    ComponentTree tree;
    buildComponentTree(image.data(), 6, 5, invert, 1, 30, tree);
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].area, 30u);
    EXPECT_EQ(tree.nodes[0].level, invert ? 255 - 77 : 77);
  }
}

}  // namespace
}  // namespace regdesc
