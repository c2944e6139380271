// Joining contour pieces: merge appends one chain to another so that the result stays
// connected; merging joins the short pieces of one edge class to neighbouring pieces and
// drops what stays short. Used by cannySegments.
#pragma once

#include <vector>

#include <regdesc/segments/segment.h>

namespace regdesc {

// How merge places b's points: the end of b that touches a comes next to it.
enum MergeMode : int {
  merge_reversed_in_front = 1,  // b reversed in front of a
  merge_in_front = 2,           // b in front of a
  merge_after = 3,              // b after a
  merge_reversed_after = 4,     // b reversed after a
};

// Adds the points of b to a as `mode` says (all four per-point sequences together); b is
// unchanged, and a's angle, scale, cx and cy are not updated. Other modes do nothing.
void merge(Segment* a, Segment* b, int mode);

// Joins pieces with fewer than minLen points to a piece whose first or last point touches
// one of their ends (8-neighbourhood), in list order, releasing the absorbed piece;
// then releases and removes the null entries and the pieces still shorter than minLen.
// When two or more pieces remain, appends a new Segment holding all their points in
// list order. Entries of segs may be null.
void merging(std::vector<Segment*>& segs, unsigned int minLen);

}  // namespace regdesc
