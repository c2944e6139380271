// Label classes of the Canny detector: the table rule and the union-find forest.
#include <regdesc/edges/label_classes.h>

#include <algorithm>
#include <cstddef>

namespace regdesc {

// Merges provisional labels into classes named by their smallest label, in two independent ways.
// updateLabels rewrites a flat table whose entries must themselves be valid indices, because they
// are used to index status. The forest only links roots, so strength and representative are read
// through find.
void updateLabels(std::vector<int>& equivalence, std::vector<int>& status, int& current,
                  int other) {
  const std::size_t labels = std::min(equivalence.size(), status.size());
  if (current <= 0 || other <= 0 || static_cast<std::size_t>(current) >= labels ||
      static_cast<std::size_t>(other) >= labels) {
    return;
  }
  const int a = equivalence[other], b = equivalence[current];
  const int hi = std::max(a, b), lo = std::min(a, b);
  current = lo;
  if (status[lo] == label_strong || status[hi] == label_strong) {
    for (std::size_t i = 1; i < labels; ++i) {
      if (equivalence[i] == hi || equivalence[i] == lo) {
        equivalence[i] = lo;
        status[i] = label_strong;
      }
    }
  } else {
    for (std::size_t i = 1; i < labels; ++i)
      if (equivalence[i] == hi) equivalence[i] = lo;
  }
}

int LabelClasses::add(bool strong) {
  const int label = static_cast<int>(parent_.size());
  parent_.push_back(label);
  strong_.push_back(strong ? 1 : 0);
  return label;
}

int LabelClasses::find(int label) {
  // Path halving: every visited label skips to its grandparent.
  while (parent_[label] != label) {
    parent_[label] = parent_[parent_[label]];
    label = parent_[label];
  }
  return label;
}

void LabelClasses::join(int a, int b) {
  a = find(a);
  b = find(b);
  if (a == b) return;
  const int lo = std::min(a, b), hi = std::max(a, b);
  // No parent is larger than its child, so the root stays the smallest label: joining 5 with 6,
  // then 3 with 6, links 5 under 3.
  parent_[hi] = lo;
  // Only the root's flag is kept up to date; the one at hi is no longer read.
  strong_[lo] = static_cast<unsigned char>(strong_[lo] | strong_[hi]);
}

}  // namespace regdesc
