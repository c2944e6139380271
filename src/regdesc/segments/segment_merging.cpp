// Joining contour pieces of one edge class.
#include <regdesc/segments/segment_merging.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <utility>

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
bool touches(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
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

// Pieces by the positions of their first and last points. Only the smallest index among
// the candidates is used, so the hash order never shows in the result.
class EndIndex {
 public:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  explicit EndIndex(std::size_t pieces) { byPosition_.reserve(2 * pieces); }
  void add(const Segment* s, std::size_t index) {
    byPosition_.emplace(key(s->xs.front(), s->ys.front()), index);
    byPosition_.emplace(key(s->xs.back(), s->ys.back()), index);
  }
  void remove(const Segment* s, std::size_t index) {
    erase(key(s->xs.front(), s->ys.front()), index);
    erase(key(s->xs.back(), s->ys.back()), index);
  }
  // The smallest index other than self whose first or last point lies next to the first
  // or last point of s; none when there is no such piece.
  std::size_t firstNeighbour(const Segment* s, std::size_t self) const {
    std::size_t best = none;
    const int ends[2][2] = {{s->xs.front(), s->ys.front()}, {s->xs.back(), s->ys.back()}};
    for (const auto& end : ends)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const auto [first, last] =
              byPosition_.equal_range(key(static_cast<std::int64_t>(end[0]) + dx,
                                          static_cast<std::int64_t>(end[1]) + dy));
          for (auto it = first; it != last; ++it)
            if (it->second != self && it->second < best) best = it->second;
        }
    return best;
  }

 private:
  using Position = std::pair<std::int64_t, std::int64_t>;
  struct PositionHash {
    std::size_t operator()(const Position& p) const {
      return std::hash<std::int64_t>()(p.first * 1000003 + p.second);
    }
  };
  static Position key(std::int64_t x, std::int64_t y) { return {x, y}; }
  void erase(const Position& k, std::size_t index) {
    const auto [first, last] = byPosition_.equal_range(k);
    for (auto it = first; it != last; ++it) {
      if (it->second == index) {
        byPosition_.erase(it);
        return;
      }
    }
  }
  std::unordered_multimap<Position, std::size_t, PositionHash> byPosition_;
};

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
  // The partner of a short piece is the first entry of segs, in list order, with an end
  // next to one of its ends. End points are indexed by position, so the search looks at
  // the 3 x 3 neighbourhoods of the two ends instead of every entry: a class of
  // thousands of tiny pieces (noise) stays linear.
  // A single piece has no partner (most classes of a noisy image): no index is built.
  const bool partnersPossible = segs.size() >= 2;
  EndIndex ends(partnersPossible ? segs.size() : 0);
  for (std::size_t j = 0; j < segs.size() && partnersPossible; ++j)
    if (hasPoints(segs[j])) ends.add(segs[j], j);

  for (std::size_t i = 0; i < segs.size() && partnersPossible;) {
    Segment* s = segs[i];
    if (!hasPoints(s) || s->xs.size() >= minLen) {
      ++i;
      continue;
    }
    const std::size_t j = ends.firstNeighbour(s, i);
    if (j == EndIndex::none) {
      ++i;
      continue;
    }
    Segment* t = segs[j];
    ends.remove(s, i);
    ends.remove(t, j);
    merge(s, t, joiningMode(s, t));
    delete t;
    segs[j] = nullptr;
    ends.add(s, i);  // s is examined again: it may still be short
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
