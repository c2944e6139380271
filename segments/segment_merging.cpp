// Joining contour pieces of one edge class.
#include "segments/segment_merging.h"

#include <cstdlib>

namespace regdesc {

namespace {

template <typename T>
void addPoints(std::vector<T>& to, std::vector<T> from, int mode) {
  switch (mode) {
    case merge_reversed_in_front: to.insert(to.begin(), from.rbegin(), from.rend()); break;
    case merge_in_front: to.insert(to.begin(), from.begin(), from.end()); break;
    case merge_after: to.insert(to.end(), from.begin(), from.end()); break;
    case merge_reversed_after: to.insert(to.end(), from.rbegin(), from.rend()); break;
    default: break;
  }
}

// Same pixel or one of its eight neighbours.
bool touches(int x1, int y1, int x2, int y2) {
  return std::abs(x1 - x2) <= 1 && std::abs(y1 - y2) <= 1;
}

bool hasPoints(const Segment* s) { return s != nullptr && !s->xs.empty(); }

// The mode in which t joins s, or 0 when neither end of s touches an end of t.
int joiningMode(const Segment* s, const Segment* t) {
  const int fx = s->xs.front(), fy = s->ys.front(), lx = s->xs.back(), ly = s->ys.back();
  if (touches(fx, fy, t->xs.front(), t->ys.front())) return merge_reversed_in_front;
  if (touches(fx, fy, t->xs.back(), t->ys.back())) return merge_in_front;
  if (touches(lx, ly, t->xs.front(), t->ys.front())) return merge_after;
  if (touches(lx, ly, t->xs.back(), t->ys.back())) return merge_reversed_after;
  return 0;
}

}  // namespace

void merge(Segment* a, Segment* b, int mode) {
  if (a == nullptr || b == nullptr) return;
  // Each sequence of b is copied first, so merging a Segment with itself is safe.
  addPoints(a->xs, b->xs, mode);
  addPoints(a->ys, b->ys, mode);
  addPoints(a->angles, b->angles, mode);
  addPoints(a->mags, b->mags, mode);
}

void merging(std::vector<Segment*>& segs, unsigned int minLen) {
  for (std::size_t i = 0; i < segs.size();) {
    Segment* s = segs[i];
    if (!hasPoints(s) || s->xs.size() >= minLen) {
      ++i;
      continue;
    }
    bool merged = false;
    for (std::size_t j = 0; j < segs.size() && !merged; ++j) {
      Segment* t = segs[j];
      if (j == i || !hasPoints(t)) continue;
      const int mode = joiningMode(s, t);
      if (mode == 0) continue;
      merge(s, t, mode);
      delete t;
      segs[j] = nullptr;
      merged = true;
    }
    if (!merged) ++i;  // otherwise s is examined again: it may still be short
  }

  std::vector<Segment*> kept;
  for (Segment* s : segs) {
    if (s != nullptr && s->xs.size() >= minLen) {
      kept.push_back(s);
    } else {
      delete s;
    }
  }
  segs = kept;

  if (segs.size() >= 2) {
    Segment* all = new Segment;
    for (Segment* s : segs) merge(all, s, merge_after);
    segs.push_back(all);
  }
}

}  // namespace regdesc
