// The joining pass of the graph-based segmentation and its deterministic edge order.
#include <regdesc/segments/segment_graph.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace regdesc {

namespace {

// A key that orders weights as numbers, with -0 equal to +0 and every NaN last, so that
// the sort is a strict weak ordering whatever the weights are.
inline std::uint32_t weightKey(float weight) {
  if (weight != weight) return 0xFFFFFFFFu;
  if (weight == 0.0f) weight = 0.0f;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(weight);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Creation order among edges of one weight: by u; for one u, the edges to larger
// vertices (right, lower, lower right) by v, then the edge to a smaller one (upper
// right).
inline bool createdBefore(const edge& a, const edge& b) {
  if (a.u != b.u) return a.u < b.u;
  const bool aBackwards = a.v < a.u, bBackwards = b.v < b.u;
  if (aBackwards != bBackwards) return bBackwards;
  return a.v < b.v;
}

inline bool sortsBefore(const edge& a, const edge& b) {
  const std::uint32_t ka = weightKey(a.weight), kb = weightKey(b.weight);
  if (ka != kb) return ka < kb;
  return createdBefore(a, b);
}

// The weight key is sorted a byte at a time from the top (in place, by moving every edge
// straight to its bucket), then every run of one weight by creation order. The order is
// total, so the result is the one std::sort with sortsBefore gives, found faster and
// without a second array.
constexpr int digit_bits = 8;
constexpr int digit_count = 1 << digit_bits;
constexpr int first_digit_shift = 32 - digit_bits;
constexpr std::size_t small_bucket = 64;  // sorted by comparison below this size

inline unsigned digitOf(const edge& e, int shift) {
  return (weightKey(e.weight) >> shift) & (digit_count - 1);
}

void sortByKey(edge* edges, std::size_t n, int shift) {
  if (n < small_bucket) {
    std::sort(edges, edges + n, sortsBefore);
    return;
  }
  std::size_t count[digit_count] = {};
  for (std::size_t i = 0; i < n; ++i) count[digitOf(edges[i], shift)]++;
  std::size_t head[digit_count], end[digit_count];
  std::size_t start = 0;
  for (int d = 0; d < digit_count; ++d) {
    head[d] = start;
    start += count[d];
    end[d] = start;
  }
  for (int d = 0; d < digit_count; ++d) {
    while (head[d] < end[d]) {
      edge moving = edges[head[d]];
      unsigned target = digitOf(moving, shift);
      while (target != static_cast<unsigned>(d)) {
        std::swap(moving, edges[head[target]++]);
        target = digitOf(moving, shift);
      }
      edges[head[d]++] = moving;
    }
  }
  std::size_t first = 0;
  for (int d = 0; d < digit_count; ++d) {
    const std::size_t size = count[d];
    if (size > 1) {
      if (shift > 0) {
        sortByKey(edges + first, size, shift - digit_bits);
      } else {
        // One weight: creation order decides.
        std::sort(edges + first, edges + first + size, createdBefore);
      }
    }
    first += size;
  }
}

}  // namespace

void sortEdges(edge* edges, int nEdges) {
  if (edges == nullptr || nEdges <= 1) return;
  sortByKey(edges, static_cast<std::size_t>(nEdges), first_digit_shift);
}

universe* segment_graph(int nVertices, int nEdges, edge* edges, float c) {
  universe* forest = new universe(nVertices);
  if (edges == nullptr || nEdges <= 0 || nVertices <= 0) return forest;
  sortEdges(edges, nEdges);
  std::vector<float> threshold(static_cast<std::size_t>(nVertices), c);
  for (int i = 0; i < nEdges; ++i) {
    const edge& e = edges[i];
    if (e.u < 0 || e.u >= nVertices || e.v < 0 || e.v >= nVertices) continue;
    int a = forest->find(e.u);
    const int b = forest->find(e.v);
    if (a != b && e.weight <= threshold[a] && e.weight <= threshold[b]) {
      forest->join(a, b);
      a = forest->find(a);
      threshold[a] = e.weight + c / static_cast<float>(forest->size(a));
    }
  }
  return forest;
}

}  // namespace regdesc
