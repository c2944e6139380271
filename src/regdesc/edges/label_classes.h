// Label classes of the Canny detector: edge pixels carry provisional labels, labels that
// touch are joined into classes, and a class is strong when one of its labels is. The
// representative of a class is always its smallest label.
//
// Two forms with the same observable result: updateLabels is the table rule (the whole
// equivalence table rewritten on each merge, quadratic on images with many classes);
// LabelClasses is a union-find forest that keeps the smallest label at the root and is
// what cannyEdges uses.
#pragma once

#include <vector>

namespace regdesc {

// Status values of a label (entry 0 is the background and stays 0).
constexpr int label_strong = 1;  // the label's class holds a pixel above the high threshold
constexpr int label_weak = 2;    // not (yet) joined to a strong class

// Merges the class of label `other` with the class whose representative is `current`;
// `current` receives the merged representative (the smaller of the two). Every label of
// the merged class is rewritten to point to it, and marked strong when either class was.
// Labels outside the tables are ignored.
void updateLabels(std::vector<int>& equivalence, std::vector<int>& status, int& current,
                  int other);

// Disjoint classes of labels 1 .. count; label 0 is the background.
class LabelClasses {
 public:
  // Opens the next label (count + 1) as a class of its own and returns it.
  int add(bool strong);
  // Marks the class of label as strong.
  void markStrong(int label) { strong_[find(label)] = 1; }
  // Joins the classes of a and b; the smaller representative stays.
  void join(int a, int b);
  // The representative (smallest label) of label's class.
  int find(int label);
  bool isStrong(int label) { return strong_[find(label)] != 0; }
  int count() const { return static_cast<int>(parent_.size()) - 1; }

 private:
  std::vector<int> parent_{0};           // parent_[0] = 0: the background
  std::vector<unsigned char> strong_{0}; // meaningful at representatives
};

}  // namespace regdesc
