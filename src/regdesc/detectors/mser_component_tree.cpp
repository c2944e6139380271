// Component tree by flooding: pixels are visited in order of grey level, always taking
// the lowest pixel on the boundary of what has been visited, so each component is
// complete before the flood rises above its level. Open components sit on a stack with
// strictly rising levels; a component is closed into a tree node whenever its level
// rises or it merges into the component below it. Each pixel enters the boundary queue
// once and each edge is looked at once from each side: linear in the pixel count.
#include <regdesc/detectors/mser_component_tree.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace regdesc {

namespace {

constexpr int level_count = 256;
constexpr int sentinel_level = level_count;  // below every real component on the stack
constexpr unsigned edge_bits = 2;            // queue entry: pixel << edge_bits | next edge
constexpr unsigned edge_mask = (1u << edge_bits) - 1;
constexpr unsigned neighbour_count = 4;
constexpr int level_words = level_count / 64;
// Levels rise strictly along the stack, so it never holds more than every level and the
// sentinel.
constexpr int max_open_components = level_count + 1;
// Framed pixel count from which the flood fetches rows ahead (levels and visited bits
// no longer fit the second-level cache).
constexpr std::size_t prefetch_min_pixels = std::size_t{1} << 21;
// Framed pixel count below which the visited flags are bytes: a megabyte at most, half
// the second-level cache, next to the levels and the queue.
constexpr std::size_t visited_bytes_max_pixels = std::size_t{1} << 20;

// An array of n values, not initialised. A large one sits in a block that the kernel
// may back with large pages: the flood reads a pixel's upper and lower neighbours, a
// row apart, so with small pages nearly every step down or up touches another page.
template <class T>
class PixelArray {
 public:
  explicit PixelArray(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    const bool large = bytes >= 2 * large_page;
    storage_.reset(new unsigned char[bytes + (large ? large_page : alignof(T))]);
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.get());
    const std::uintptr_t alignment = large ? large_page : alignof(T);
    data_ = reinterpret_cast<T*>((address + alignment - 1) & ~(alignment - 1));
#if defined(MADV_HUGEPAGE)
    if (large) madvise(data_, bytes & ~(large_page - 1), MADV_HUGEPAGE);
#endif
  }
  T* data() { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }

 private:
  static constexpr std::uintptr_t large_page = std::uintptr_t{1} << 21;
  std::unique_ptr<unsigned char[]> storage_;
  T* data_;
};

// One bit per pixel, cleared.
class VisitedBits {
 public:
  explicit VisitedBits(std::size_t n) : words_(n / 64 + 1, 0) {}
  bool test(std::size_t i) const { return (words_[i >> 6] >> (i & 63)) & 1; }
  void set(std::size_t i) { words_[i >> 6] |= std::uint64_t{1} << (i & 63); }
  void prefetch(std::size_t i) const { __builtin_prefetch(words_.data() + (i >> 6)); }

 private:
  std::vector<std::uint64_t> words_;
};

// One byte per pixel, cleared: a test is a single load, cheaper than a bit's shift
// and mask while the bytes still fit the second-level cache.
class VisitedBytes {
 public:
  explicit VisitedBytes(std::size_t n) : bytes_(n, 0) {}
  bool test(std::size_t i) const { return bytes_[i] != 0; }
  void set(std::size_t i) { bytes_[i] = 1; }
  void prefetch(std::size_t i) const { __builtin_prefetch(bytes_.data() + i); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Pixels waiting on the visited set's boundary, one stack per grey level in one block:
// a pixel is queued at most once at a time, so level l needs room for the pixels of
// level l only. A bit per level tells which stacks hold pixels.
class BoundaryQueue {
 public:
  BoundaryQueue(const std::uint32_t* histogram, std::size_t total) : entries_(total) {
    std::size_t offset = 0;
    for (int l = 0; l < level_count; ++l) {
      base_[l] = static_cast<std::uint32_t>(offset);
      top_[l] = base_[l];
      offset += histogram[l];
    }
  }

  void push(std::uint32_t entry, int level) {
    entries_[top_[level]++] = entry;
    nonEmpty_[level >> 6] |= std::uint64_t{1} << (level & 63);
  }

  // Takes an entry of the lowest level at or above `from` (nothing lies below it).
  // False when the queue is empty.
  bool popLowest(int from, std::uint32_t& entry, int& level) {
    // Most often the flood stays at its level.
    if (top_[from] != base_[from]) {
      level = from;
      entry = entries_[--top_[from]];
      if (top_[from] == base_[from]) nonEmpty_[from >> 6] &= ~(std::uint64_t{1} << (from & 63));
      return true;
    }
    for (int word = from >> 6; word < level_words; ++word) {
      if (nonEmpty_[word] == 0) continue;
      level = word * 64 + std::countr_zero(nonEmpty_[word]);
      entry = entries_[--top_[level]];
      if (top_[level] == base_[level]) nonEmpty_[word] &= ~(std::uint64_t{1} << (level & 63));
      return true;
    }
    return false;
  }

 private:
  PixelArray<std::uint32_t> entries_;
  std::uint32_t base_[level_count];
  std::uint32_t top_[level_count];
  std::uint64_t nonEmpty_[level_words] = {};
};

// A component still growing: its pixel sums, and the closed nodes that become children
// of the node it closes next (a list threaded through their parent fields).
struct PixelSums {
  std::uint64_t sumX = 0, sumY = 0, sumXX = 0, sumXY = 0, sumYY = 0;
  std::uint32_t area = 0;
  std::uint32_t seed = 0xFFFFFFFFu;  // smallest framed pixel index

  void add(const PixelSums& other) {
    area += other.area;
    sumX += other.sumX;
    sumY += other.sumY;
    sumXX += other.sumXX;
    sumXY += other.sumXY;
    sumYY += other.sumYY;
    seed = std::min(seed, other.seed);
  }
};

struct OpenComponent : PixelSums {
  int level = sentinel_level;
  std::uint32_t pending = no_tree_node;
};

// Row and column of a framed pixel index by one multiplication: q = (n * m) >> shift
// equals n / divisor for every n < 2^30 with m = floor(2^shift / divisor) + 1 and
// shift = 32 + bit width of divisor (the error n (m - 2^shift / divisor) / 2^shift stays
// below 1 / divisor, and n * m below 2^63).
class RowDivider {
 public:
  explicit RowDivider(std::uint32_t divisor)
      : shift_(32 + std::bit_width(divisor)),
        multiplier_((std::uint64_t{1} << shift_) / divisor + 1) {}
  std::uint32_t operator()(std::uint32_t n) const {
    return static_cast<std::uint32_t>((n * multiplier_) >> shift_);
  }

 private:
  unsigned shift_;
  std::uint64_t multiplier_;
};

class TreeBuilder {
 public:
  TreeBuilder(unsigned framedWidth, std::uint32_t minMomentArea, std::uint32_t maxMomentArea,
              ComponentTree& tree)
      : framedWidth_(framedWidth),
        rows_(framedWidth),
        minMomentArea_(minMomentArea),
        maxMomentArea_(maxMomentArea),
        tree_(tree) {}

  void add(PixelSums& c, std::uint32_t pixel) const {
    const std::uint32_t row = rows_(pixel);
    const std::uint64_t y = row - 1;
    const std::uint64_t x = pixel - row * framedWidth_ - 1;
    c.area += 1;
    c.sumX += x;
    c.sumY += y;
    c.sumXX += x * x;
    c.sumXY += x * y;
    c.sumYY += y * y;
    c.seed = std::min(c.seed, pixel);
  }

  // Turns the component as it is now into a node, parent of its pending nodes; the new
  // node becomes its only pending node.
  void close(OpenComponent& c) {
    const auto index = static_cast<std::uint32_t>(tree_.nodes.size());
    for (std::uint32_t child = c.pending; child != no_tree_node;) {
      const std::uint32_t next = tree_.nodes[child].parent;
      tree_.nodes[child].parent = index;
      child = next;
    }
    ComponentNode node;
    node.area = c.area;
    node.level = static_cast<std::uint8_t>(c.level);
    if (c.area >= minMomentArea_ && c.area <= maxMomentArea_) {
      node.moments = static_cast<std::int32_t>(tree_.moments.size());
      ComponentMoments m;
      m.sumX = c.sumX;
      m.sumY = c.sumY;
      m.sumXX = c.sumXX;
      m.sumXY = c.sumXY;
      m.sumYY = c.sumYY;
      const std::uint32_t row = rows_(c.seed);
      m.seed = (row - 1) * (framedWidth_ - 2) + (c.seed - row * framedWidth_ - 1);
      tree_.moments.push_back(m);
    }
    tree_.nodes.push_back(node);
    c.pending = index;
  }

  // The flood is about to take a pixel of newLevel, above the top component's level:
  // close the components that are complete and raise or merge them.
  void rise(OpenComponent* stack, int& top, int newLevel) {
    for (;;) {
      OpenComponent& upper = stack[top];
      close(upper);
      OpenComponent& lower = stack[top - 1];
      if (newLevel < lower.level) {
        upper.level = newLevel;
        return;
      }
      lower.add(upper);
      tree_.nodes[upper.pending].parent = lower.pending;
      lower.pending = upper.pending;
      --top;
      if (newLevel <= lower.level) return;
    }
  }

 private:
  std::uint32_t framedWidth_;
  RowDivider rows_;
  std::uint32_t minMomentArea_;
  std::uint32_t maxMomentArea_;
  ComponentTree& tree_;
};

// The flood itself, from the top left pixel. With prefetchRows, a pixel put on the
// boundary has its rows above and below fetched ahead: worth it once the image
// outgrows the cache, pure overhead before.
template <bool prefetchRows, class Visited>
void flood(const std::uint8_t* framed, std::uint32_t framedWidth, Visited& visited,
           BoundaryQueue& queue, TreeBuilder& builder) {
  const std::int32_t offsets[neighbour_count] = {1, static_cast<std::int32_t>(framedWidth), -1,
                                                 -static_cast<std::int32_t>(framedWidth)};

  OpenComponent stack[max_open_components + 1];
  int top = 0;  // stack[0] is the sentinel
  auto current = static_cast<std::uint32_t>(framedWidth + 1);
  unsigned edge = 0;
  int currentLevel = framed[current];
  visited.set(current);
  stack[++top].level = currentLevel;
  // The sums of the pixels added to the top component since it last changed: kept out
  // of the stack, in registers, and moved into it before the top changes or is read.
  PixelSums added;
  auto settle = [&]() __attribute__((always_inline)) {
    stack[top].add(added);
    added = PixelSums();
  };

  // Looks at neighbour k of the current pixel if not yet seen: one at or above the
  // current level joins the boundary; at a lower one the flood steps down at once,
  // leaving the current pixel on the boundary with edge k to look at again (it is then
  // found visited). True after such a step down.
  auto explore = [&](unsigned k) __attribute__((always_inline)) {
    const std::uint32_t neighbour = current + offsets[k];
    if (visited.test(neighbour)) return false;
    visited.set(neighbour);
    const int neighbourLevel = framed[neighbour];
    if (neighbourLevel >= currentLevel) {
      queue.push(neighbour << edge_bits, neighbourLevel);
      if constexpr (prefetchRows) {
        __builtin_prefetch(framed + neighbour + framedWidth);
        __builtin_prefetch(framed + neighbour - framedWidth);
        visited.prefetch(neighbour + framedWidth);
        visited.prefetch(neighbour - framedWidth);
      }
      return false;
    }
    queue.push(current << edge_bits | k, currentLevel);
    current = neighbour;
    currentLevel = neighbourLevel;
    edge = 0;
    settle();
    stack[++top] = OpenComponent();
    stack[top].level = currentLevel;
    return true;
  };

  for (;;) {
    // The remaining edges of the current pixel, each at a branch of its own so that the
    // processor can tell the directions apart.
    bool down;
    do {
      down = false;
      switch (edge) {
        case 0:
          if ((down = explore(0))) break;
          [[fallthrough]];
        case 1:
          if ((down = explore(1))) break;
          [[fallthrough]];
        case 2:
          if ((down = explore(2))) break;
          [[fallthrough]];
        default:
          down = explore(3);
      }
    } while (down);
    builder.add(added, current);

    std::uint32_t entry;
    int level;
    if (!queue.popLowest(currentLevel, entry, level)) break;
    current = entry >> edge_bits;
    edge = entry & edge_mask;
    if (level != currentLevel) {
      settle();
      builder.rise(stack, top, level);
      currentLevel = level;
    }
  }
  // The last open component is the whole image.
  settle();
  builder.close(stack[top]);
}

// Frame pixels count as visited, which spares the flood every bounds check.
template <class Visited>
void markFrameVisited(Visited& visited, unsigned framedWidth, unsigned height) {
  const std::size_t framedSize = static_cast<std::size_t>(framedWidth) * (height + 2);
  for (std::size_t i = 0; i < framedWidth; ++i) {
    visited.set(i);
    visited.set(framedSize - 1 - i);
  }
  for (unsigned r = 1; r <= height; ++r) {
    visited.set(static_cast<std::size_t>(r) * framedWidth);
    visited.set(static_cast<std::size_t>(r) * framedWidth + framedWidth - 1);
  }
}

}  // namespace

void buildComponentTree(const std::uint8_t* levels, unsigned width, unsigned height, bool invert,
                        std::uint32_t minMomentArea, std::uint32_t maxMomentArea,
                        ComponentTree& tree) {
  tree.nodes.clear();
  tree.moments.clear();
  const unsigned framedWidth = width + 2;
  const std::size_t framedSize = static_cast<std::size_t>(framedWidth) * (height + 2);

  // Levels in a one-pixel frame, read once per pixel.
  PixelArray<std::uint8_t> framed(framedSize);
  std::uint32_t histogram[level_count] = {};
  const std::uint8_t flip = invert ? 0xFF : 0x00;
  for (unsigned r = 0; r < height; ++r) {
    const std::uint8_t* source = levels + static_cast<std::size_t>(r) * width;
    std::uint8_t* row = framed.data() + static_cast<std::size_t>(r + 1) * framedWidth;
    for (unsigned c = 0; c < width; ++c) {
      const std::uint8_t level = source[c] ^ flip;
      row[c + 1] = level;
      ++histogram[level];
    }
  }

  BoundaryQueue queue(histogram, static_cast<std::size_t>(width) * height);
  TreeBuilder builder(framedWidth, minMomentArea, maxMomentArea, tree);
  tree.nodes.reserve(static_cast<std::size_t>(width) * height / 4 + 1);
  // A visited flag per pixel: bytes for a small image, bits once it outgrows the
  // cache (the bits of a few rows stay in it while the flood wanders).
  if (framedSize < visited_bytes_max_pixels) {
    VisitedBytes visited(framedSize);
    markFrameVisited(visited, framedWidth, height);
    flood<false>(framed.data(), framedWidth, visited, queue, builder);
  } else {
    VisitedBits visited(framedSize);
    markFrameVisited(visited, framedWidth, height);
    if (framedSize >= prefetch_min_pixels) {
      flood<true>(framed.data(), framedWidth, visited, queue, builder);
    } else {
      flood<false>(framed.data(), framedWidth, visited, queue, builder);
    }
  }
}

}  // namespace regdesc
