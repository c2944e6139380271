// Component tree of the lower threshold sets of an 8-bit image: every 4-connected
// component of {pixels with level <= t}, for every t at which it changes, with its area
// and (within an area range) its pixel moments. Built in linear time by flooding the
// image in order of grey level with a boundary queue of 256 buckets; the maximally
// stable region detector reads its regions off this tree.
#pragma once

#include <cstdint>
#include <vector>

namespace regdesc {

constexpr std::uint32_t no_tree_node = 0xFFFFFFFFu;

// One component: the connected set of pixels of level <= `level` that holds its
// pixels, as it is from `level` up to (not including) its parent's level.
struct ComponentNode {
  std::uint32_t parent = no_tree_node;  // the next larger component; none for the root
  std::uint32_t area = 0;               // pixels
  std::int32_t moments = -1;            // index into ComponentTree::moments, or -1
  std::uint8_t level = 0;
};

// Exact sums over a component's pixels, (x, y) = (column, row) from 0.
struct ComponentMoments {
  std::uint64_t sumX = 0, sumY = 0;
  std::uint64_t sumXX = 0, sumXY = 0, sumYY = 0;
  std::uint32_t seed = 0;  // smallest raster index (row * width + column) of its pixels
};

struct ComponentTree {
  // Children come before their parents; the last node is the root (the whole image).
  // Along any path to the root the levels rise strictly and the areas grow.
  std::vector<ComponentNode> nodes;
  std::vector<ComponentMoments> moments;
};

// Largest image the tree builder takes, in pixels with a one-pixel frame: queue entries
// keep a pixel index and a 2-bit edge number in 32 bits.
constexpr std::uint64_t max_component_tree_pixels = std::uint64_t{1} << 30;

// Builds the tree of levels (width x height, row-major, width and height >= 1, with
// (width + 2) * (height + 2) <= max_component_tree_pixels). With invert, the tree of
// 255 - level is built instead (the components of the upper threshold sets; node levels
// are then inverted levels). Moments are kept for the nodes whose area lies in
// [minMomentArea, maxMomentArea]. The result is the same for equal inputs on every run.
void buildComponentTree(const std::uint8_t* levels, unsigned width, unsigned height, bool invert,
                        std::uint32_t minMomentArea, std::uint32_t maxMomentArea,
                        ComponentTree& tree);

}  // namespace regdesc
