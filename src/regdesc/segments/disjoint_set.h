// universe: the disjoint-set forest of the graph-based segmentation, with union by rank
// and one-step path compression. Elements are numbered 0 .. n-1.
#pragma once

#include <vector>

namespace regdesc {

struct universe_node {
  int rank;
  int parent;
  int size;  // number of elements of the set; meaningful at a root
};

class universe {
 public:
  // n singleton sets (none when n <= 0).
  explicit universe(int n);

  // The root of x's set; afterwards x's parent is that root (only x is re-parented).
  int find(int x);
  // Unites the sets of the roots x and y: the root of higher rank stays root (y on
  // equal ranks, whose rank then grows by one). sets decreases by one.
  void join(int x, int y);
  int size(int x) const { return nodes[x].size; }

  std::vector<universe_node> nodes;
  int sets = 0;  // current number of disjoint sets
};

}  // namespace regdesc
