// Disjoint-set forest of the graph-based segmentation.
#include <regdesc/segments/disjoint_set.h>

namespace regdesc {

universe::universe(int n) {
  if (n <= 0) return;
  nodes.resize(static_cast<std::size_t>(n));
  // Each node is its own parent, which is what marks a root and stops the loop in find.
  for (int i = 0; i < n; ++i) nodes[i] = universe_node{0, i, 1};
  sets = n;
}

int universe::find(int x) {
  int root = x;
  while (nodes[root].parent != root) root = nodes[root].parent;
  nodes[x].parent = root;
  return root;
}

// x and y must be two different roots, so call find on both and compare first; joining a root to
// itself would double its size and still lower sets.
void universe::join(int x, int y) {
  if (nodes[x].rank > nodes[y].rank) {
    nodes[y].parent = x;
    nodes[x].size += nodes[y].size;
  } else {
    nodes[x].parent = y;
    nodes[y].size += nodes[x].size;
    if (nodes[x].rank == nodes[y].rank) nodes[y].rank++;
  }
  sets--;
}

}  // namespace regdesc
