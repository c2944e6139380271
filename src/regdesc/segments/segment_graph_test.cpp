/*
 * Tests the edge order of sortEdges and the joins segment_graph makes in that order. Sorting is
 * checked against standard library sorts of the same edges, on a small grid and on a large random
 * set. Segmentation is checked first for independence from the input order, then on tiny chains
 * whose thresholds can be followed by hand. segment_graph sorts the caller's array in place, so
 * tests that reuse the edges pass a copy. The returned forests belong to the caller and are held
 * in unique_ptr.
 */
#include <regdesc/segments/segment_graph.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace regdesc {
namespace {

// The edges of a width x height grid in the order the image segmentation creates them,
// with weights from a few levels so that many are equal.
std::vector<edge> gridEdges(int width, int height) {
  std::vector<edge> edges;
  // Gives the levels 0 to 3, for example (0 * 7 + 1 * 3) % 4 = 3 for the edge 0-1.
  auto weight = [](int p, int q) { return static_cast<float>((p * 7 + q * 3) % 4); };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = y * width + x;
      if (x < width - 1) edges.push_back({weight(p, p + 1), p, p + 1});
      if (y < height - 1) edges.push_back({weight(p, p + width), p, p + width});
      if (x < width - 1 && y < height - 1) edges.push_back({weight(p, p + width + 1), p, p + width + 1});
      // The only edge to a smaller vertex number, which is why the tie rule puts such edges last
      // for one u.
      if (x < width - 1 && y > 0) edges.push_back({weight(p, p - width + 1), p, p - width + 1});
    }
  }
  return edges;
}

// Lists the root of each vertex. Equal lists mean the same roots as well as the same sets, so this
// is stricter than comparing partitions.
std::vector<int> roots(universe& forest, int n) {
  std::vector<int> r;
  for (int i = 0; i < n; ++i) r.push_back(forest.find(i));
  return r;
}

TEST(Edge, ComparesByWeightOnly) {
  const edge a{1.0f, 5, 6}, b{1.0f, 0, 1}, c{2.0f, 0, 1};
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a < b);
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(c > a);
}

TEST(SortEdges, TiesKeepCreationOrder) {
  // A 5 x 4 grid has 16 + 15 + 24 = 55 edges, below the 64 at which sortEdges starts using
  // buckets, so this covers its comparison sort.
  const std::vector<edge> created = gridEdges(5, 4);
  std::vector<edge> sorted = created;
  sortEdges(sorted.data(), static_cast<int>(sorted.size()));
  std::vector<edge> expected = created;
  // Edges compare by weight only, so a stable sort leaves ties in creation order, the order
  // sortEdges must find from u and v alone.
  std::stable_sort(expected.begin(), expected.end());
  ASSERT_EQ(sorted.size(), expected.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(sorted[i].weight, expected[i].weight) << i;
    EXPECT_EQ(sorted[i].u, expected[i].u) << i;
    EXPECT_EQ(sorted[i].v, expected[i].v) << i;
  }
}

TEST(SortEdges, SameOrderAsAComparisonSortForAnyWeights) {
  // Large enough for the byte-wise buckets, with many equal weights, signed zeros,
  // negative and non-finite weights.
  std::mt19937 generator(7);
  std::vector<edge> edges;
  const float specials[] = {0.0f, -0.0f, -3.5f, INFINITY, -INFINITY, std::nanf(""), 1e-40f, 255.0f};
  for (int i = 0; i < 20000; ++i) {
    const int u = static_cast<int>(generator() % 5000), v = static_cast<int>(generator() % 5000);
    const unsigned pick = generator() % 10;
    // Each special weight gets about a tenth of the edges, some 2000, so long runs of ties occur;
    // the rest are quarters from 0 to 74.75.
    const float weight = pick < 8 ? specials[pick] : static_cast<float>(generator() % 300) * 0.25f;
    edges.push_back({weight, u, v});
  }
  std::vector<edge> expected = edges;
  std::sort(expected.begin(), expected.end(), [](const edge& a, const edge& b) {
    const bool aNaN = std::isnan(a.weight), bNaN = std::isnan(b.weight);
    // NaN is settled before weights are compared: it is neither less nor greater than any number,
    // which would break the ordering std::sort requires.
    if (aNaN != bNaN) return bNaN;
    // -0 and +0 compare equal here, so they fall through to the creation order as one weight.
    if (!aNaN && a.weight != b.weight) return a.weight < b.weight;
    if (a.u != b.u) return a.u < b.u;
    if ((a.v < a.u) != (b.v < b.u)) return b.v < b.u;
    return a.v < b.v;
  });
  sortEdges(edges.data(), static_cast<int>(edges.size()));
  for (std::size_t i = 0; i < edges.size(); ++i) {
    ASSERT_EQ(edges[i].u, expected[i].u) << i;
    ASSERT_EQ(edges[i].v, expected[i].v) << i;
    // NaN differs from itself, so NaN weights are matched by kind and only the others by value.
    ASSERT_EQ(std::isnan(edges[i].weight), std::isnan(expected[i].weight)) << i;
    if (!std::isnan(edges[i].weight)) {
      ASSERT_EQ(edges[i].weight, expected[i].weight) << i;
    }
  }
}

TEST(SegmentGraph, ShuffledEdgesGiveTheSamePartition) {
  const int width = 12, height = 9, n = width * height;
  const std::vector<edge> created = gridEdges(width, height);
  std::vector<edge> first = created;
  // The 12 x 9 grid has 99 + 96 + 176 = 371 edges, enough for the bucket passes.
  std::unique_ptr<universe> reference(segment_graph(n, static_cast<int>(first.size()), first.data(), 2.0f));
  const std::vector<int> expected = roots(*reference, n);
  std::mt19937 generator(42);
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE(trial);
    std::vector<edge> shuffled = created;
    // The generator runs on between trials, so the trials do not all start from the same shuffle.
    std::shuffle(shuffled.begin(), shuffled.end(), generator);
    std::unique_ptr<universe> forest(
        segment_graph(n, static_cast<int>(shuffled.size()), shuffled.data(), 2.0f));
    EXPECT_EQ(roots(*forest, n), expected);
    EXPECT_EQ(forest->sets, reference->sets);
  }
}

TEST(SegmentGraph, ZeroWeightsJoinEverything) {
  std::vector<edge> edges = {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}};
  // With c = 0 each threshold is 0 and stays 0 + 0 / size = 0; the comparison allows equality, so
  // weight 0 still joins.
  std::unique_ptr<universe> forest(segment_graph(4, 3, edges.data(), 0.0f));
  EXPECT_EQ(forest->sets, 1);
}

TEST(SegmentGraph, ZeroConstantJoinsOnlyEqualValues) {
  // 0 -0- 1 -1- 2 -0- 3: a fresh vertex has threshold 0, so the weight-1 edge stays cut.
  std::vector<edge> edges = {{0, 0, 1}, {1, 1, 2}, {0, 2, 3}};
  std::unique_ptr<universe> forest(segment_graph(4, 3, edges.data(), 0.0f));
  // The two zero edges sort first and form {0, 1} and {2, 3}; weight 1 then exceeds both
  // thresholds.
  EXPECT_EQ(forest->sets, 2);
  EXPECT_EQ(forest->find(0), forest->find(1));
  EXPECT_EQ(forest->find(2), forest->find(3));
  EXPECT_NE(forest->find(1), forest->find(2));
}

TEST(SegmentGraph, ThresholdGrowsWithConstantOverSize) {
  // With c = 2, vertices 0 and 1 join at weight 1 (threshold 2 each); the set of two then
  // has threshold 1 + 2/2 = 2, so the edge of weight 2.5 to vertex 2 stays cut.
  std::vector<edge> edges = {{1, 0, 1}, {2.5f, 1, 2}};
  std::unique_ptr<universe> forest(segment_graph(3, 2, edges.data(), 2.0f));
  EXPECT_EQ(forest->sets, 2);
  // A weight of exactly 2 equals both the pair's threshold and vertex 2's own, and equality joins.
  std::vector<edge> joining = {{1, 0, 1}, {2.0f, 1, 2}};
  std::unique_ptr<universe> joined(segment_graph(3, 2, joining.data(), 2.0f));
  EXPECT_EQ(joined->sets, 1);
}

TEST(SegmentGraph, SkipsBadEdgesAndToleratesNaN) {
  // Vertex 7 and vertex -1 lie outside 0 to 2, so those edges are skipped. The NaN edge has valid
  // ends, but NaN <= threshold is false, so it joins nothing.
  std::vector<edge> edges = {{0, 0, 7}, {0, -1, 1}, {std::nanf(""), 0, 1}, {0, 1, 2}};
  std::unique_ptr<universe> forest(segment_graph(3, 4, edges.data(), 1.0f));
  EXPECT_EQ(forest->sets, 2);  // only 1-2 joins
  EXPECT_TRUE(std::isnan(edges[3].weight));  // NaN sorts last
}

}  // namespace
}  // namespace regdesc
