// Maximally stable extremal regions read off the component tree of each polarity:
// variation per node, local minima along the tree, area and variation bounds, then the
// diversity pruning of nested regions, and the moments of the regions kept.
#include <regdesc/detectors/mser.h>
#include <regdesc/detectors/mser_component_tree.h>
#include <regdesc/detectors/mser_diversity.h>
#include <regdesc/image/image_content.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace regdesc {

namespace {

constexpr int max_grey_level = 255;
constexpr float no_variation = std::numeric_limits<float>::infinity();

struct StableNode {
  std::uint32_t node;
  float variation;
};

// Variations of the nodes of a component tree, computed on demand and kept.
//
// Node k (area A) is the region at every threshold t from its level up to its
// parent's, exclusive. Its variation at t is (A+ - A-) / A: A+ is the area of the
// region holding it at t + delta (its last ancestor of level <= t + delta), A- that of
// the region it grows from at t - delta, found along its main path: down through the
// largest child to the first node of level <= t - delta. Where the path ends in a leaf
// above t - delta, the leaf's area is A-: no region of the path exists below the
// leaf's level, so the lower threshold stops at the region's extreme grey level
// rather than finding nothing (a flat blob, or one at the end of the grey range,
// keeps variation 0 instead of 1). The node's variation is its smallest over its
// thresholds: the region is as stable as it is at its best threshold. Levels rise
// strictly along a path, so each walk takes at most delta steps. Kept in float:
// candidates are compared in float.
class NodeVariations {
 public:
  NodeVariations(const std::vector<ComponentNode>& nodes, int delta)
      : nodes_(nodes),
        delta_(delta),
        largestChild_(nodes.size(), no_tree_node),
        variation_(nodes.size(), not_computed) {
    // Children come before their parents; on equal areas the first child stays.
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
      std::uint32_t& largest = largestChild_[nodes[k].parent];
      if (largest == no_tree_node || nodes[largest].area < nodes[k].area) {
        largest = static_cast<std::uint32_t>(k);
      }
    }
  }

  std::uint32_t largestChild(std::uint32_t k) const { return largestChild_[k]; }

  float operator()(std::uint32_t k) {
    float& v = variation_[k];
    if (v != not_computed) return v;
    const int level = nodes_[k].level;
    // The main path down to the region at level - delta (or the leaf): at most delta
    // steps, levels falling strictly.
    std::uint32_t path[max_mser_delta + 1];
    int depth = 0;
    path[0] = k;
    while (largestChild_[path[depth]] != no_tree_node &&
           nodes_[path[depth]].level > level - delta_) {
      path[depth + 1] = largestChild_[path[depth]];
      ++depth;
    }
    // Thresholds t over the node's span; from t = level + delta on, the lower region is
    // the node itself and the upper one only grows, so later thresholds cannot do better.
    const std::uint32_t parent = nodes_[k].parent;
    const int last = std::min(parent == no_tree_node ? level : nodes_[parent].level - 1,
                              level + delta_);
    std::uint32_t upper = k;
    int lowerIndex = depth;
    double lowest = std::numeric_limits<double>::infinity();
    for (int t = level; t <= last; ++t) {
      while (nodes_[upper].parent != no_tree_node &&
             nodes_[nodes_[upper].parent].level <= t + delta_) {
        upper = nodes_[upper].parent;
      }
      // The region at t - delta: the shallowest node of the path at or below it, the
      // path's end when none is.
      while (lowerIndex > 0 && nodes_[path[lowerIndex - 1]].level <= t - delta_) --lowerIndex;
      const std::uint32_t lower = path[lowerIndex];
      lowest = std::min(lowest, static_cast<double>(nodes_[upper].area - nodes_[lower].area));
    }
    v = static_cast<float>(lowest / nodes_[k].area);
    return v;
  }

 private:
  static constexpr float not_computed = -1;
  const std::vector<ComponentNode>& nodes_;
  int delta_;
  std::vector<std::uint32_t> largestChild_;
  std::vector<float> variation_;
};

// The nodes kept for one polarity, in output order.
//
// A node is a candidate when its variation is a local minimum along its main path: not
// above that of its largest child (the region it grows from) nor its parent's (the
// whole image, having no variation, is no bound). Equal variations along a chain of
// nested regions keep them all for the diversity rule to choose from.
std::vector<StableNode> selectStableNodes(const ComponentTree& tree, const MserOptions& options,
                                          double minPixels, double maxPixels) {
  const std::vector<ComponentNode>& nodes = tree.nodes;
  const std::size_t count = nodes.size();
  const std::size_t root = count - 1;
  auto inAreaRange = [&](std::size_t k) {
    const double area = nodes[k].area;
    return k != root && area >= minPixels && area <= maxPixels;
  };
  NodeVariations variationOf(nodes, options.delta);
  std::vector<float> variation(count, no_variation);
  std::vector<std::uint8_t> kept(count, 0);
  for (std::size_t k = 0; k < root; ++k) {
    if (!inAreaRange(k)) continue;
    const auto node = static_cast<std::uint32_t>(k);
    const float v = variationOf(node);
    variation[k] = v;
    if (v > options.maxVariation) continue;
    const std::uint32_t child = variationOf.largestChild(node);
    if (child != no_tree_node && v > variationOf(child)) continue;
    const std::uint32_t p = nodes[k].parent;
    if (p != root && v > variationOf(p)) continue;
    kept[k] = 1;
  }

  keepDiverseMserNodes(nodes, variation, options.minDiversity, kept);

  std::vector<StableNode> selected;
  for (std::size_t k = 0; k < root; ++k) {
    if (kept[k]) selected.push_back({static_cast<std::uint32_t>(k), variation[k]});
  }
  // Threshold in flood order, then seed: a unique key, as nodes of one level are disjoint.
  std::sort(selected.begin(), selected.end(), [&](const StableNode& a, const StableNode& b) {
    const ComponentNode& na = nodes[a.node];
    const ComponentNode& nb = nodes[b.node];
    if (na.level != nb.level) return na.level < nb.level;
    return tree.moments[na.moments].seed < tree.moments[nb.moments].seed;
  });
  return selected;
}

// n * sum of squares - sum^2, exact, divided by n^2: the population variance.
double centralMoment(std::uint64_t n, std::uint64_t sumAB, std::uint64_t sumA, std::uint64_t sumB) {
  const __int128 numerator =
      static_cast<__int128>(n) * sumAB - static_cast<__int128>(sumA) * static_cast<__int128>(sumB);
  const double n2 = static_cast<double>(n) * static_cast<double>(n);
  return static_cast<double>(numerator) / n2;
}

void appendRegions(const ComponentTree& tree, const MserOptions& options, double minPixels,
                   double maxPixels, bool bright, std::vector<MserRegion>& regions) {
  for (const StableNode& stable : selectStableNodes(tree, options, minPixels, maxPixels)) {
    const ComponentNode& node = tree.nodes[stable.node];
    const ComponentMoments& m = tree.moments[node.moments];
    MserRegion region;
    region.bright = bright;
    region.level = bright ? max_grey_level - node.level : node.level;
    region.seed = m.seed;
    region.area = node.area;
    region.variation = stable.variation;
    const double n = node.area;
    region.x = static_cast<double>(m.sumX) / n;
    region.y = static_cast<double>(m.sumY) / n;
    region.xx = centralMoment(node.area, m.sumXX, m.sumX, m.sumX);
    region.xy = centralMoment(node.area, m.sumXY, m.sumX, m.sumY);
    region.yy = centralMoment(node.area, m.sumYY, m.sumY, m.sumY);
    regions.push_back(region);
  }
}

}  // namespace

bool mserGreyLevels(const ImageContent& image, std::vector<std::uint8_t>& levels,
                    std::string& error) {
  if (image.width == 0 || image.height == 0) {
    error = "MSER detection needs a non-empty image";
    return false;
  }
  const std::size_t size = static_cast<std::size_t>(image.width) * image.height;
  levels.resize(size);
  switch (image.bufferType) {
    case BUF_UCHAR:
      std::copy_n(image.ucharGray[0], size, levels.data());
      return true;
    case BUF_FLOAT:
    case BUF_FLOAT_UCHAR:
      for (std::size_t i = 0; i < size; ++i) {
        const float v = image.floatGray[0][i];
        // NaN fails both comparisons and gives 0.
        levels[i] =
            v >= max_grey_level ? max_grey_level : (v >= 0 ? static_cast<std::uint8_t>(v) : 0);
      }
      return true;
    case BUF_3UCHAR:
      for (std::size_t i = 0; i < size; ++i) {
        const int sum = image.ucharRed[0][i] + image.ucharGreen[0][i] + image.ucharBlue[0][i];
        levels[i] = static_cast<std::uint8_t>(sum / 3);
      }
      return true;
    default:
      error = "MSER detection needs a grey or 8-bit colour image, got buffer type " +
              std::to_string(image.bufferType);
      levels.clear();
      return false;
  }
}

bool detectMserRegions(const std::uint8_t* levels, unsigned width, unsigned height,
                       const MserOptions& options, std::vector<MserRegion>& regions,
                       std::string& error) {
  regions.clear();
  if (!validateMserOptions(options, error)) return false;
  if (width == 0 || height == 0) {
    error = "MSER detection needs a non-empty image";
    return false;
  }
  const std::uint64_t framed = (std::uint64_t{width} + 2) * (std::uint64_t{height} + 2);
  if (framed > max_component_tree_pixels) {
    error = "image too large for MSER detection: " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels";
    return false;
  }
  const std::uint64_t pixelCount = std::uint64_t{width} * height;
  const double minPixels = mserAreaPixels(options.minArea, pixelCount);
  const double maxPixels = mserAreaPixels(options.maxArea, pixelCount);
  if (minPixels > maxPixels) {
    error = "MSER minimum area (" + std::to_string(minPixels) + " pixels) exceeds the maximum (" +
            std::to_string(maxPixels) + " pixels)";
    return false;
  }
  // Moments are kept only for nodes that can become regions.
  const auto momentMin = static_cast<std::uint32_t>(std::max(1.0, std::ceil(minPixels)));
  const auto momentMax =
      static_cast<std::uint32_t>(std::min(static_cast<double>(pixelCount), std::floor(maxPixels)));

  ComponentTree tree;
  for (const bool bright : {true, false}) {
    if (bright ? !options.bright : !options.dark) continue;
    buildComponentTree(levels, width, height, bright, momentMin, momentMax, tree);
    appendRegions(tree, options, minPixels, maxPixels, bright, regions);
  }
  return true;
}

bool detectMserRegions(const ImageContent& image, const MserOptions& options,
                       std::vector<MserRegion>& regions, std::string& error) {
  regions.clear();
  // An 8-bit grey image is used in place.
  if (image.bufferType == BUF_UCHAR && image.size > 0) {
    return detectMserRegions(image.ucharGray[0], image.width, image.height, options, regions,
                             error);
  }
  std::vector<std::uint8_t> levels;
  if (!mserGreyLevels(image, levels, error)) return false;
  return detectMserRegions(levels.data(), image.width, image.height, options, regions, error);
}

void mserRegionPixels(const std::uint8_t* levels, unsigned width, unsigned height,
                      const MserRegion& region, std::vector<std::uint32_t>& pixels) {
  pixels.clear();
  const std::size_t size = static_cast<std::size_t>(width) * height;
  if (region.seed >= size) return;
  auto inside = [&](std::uint32_t i) {
    return region.bright ? levels[i] >= region.level : levels[i] <= region.level;
  };
  if (!inside(region.seed)) return;
  std::vector<std::uint8_t> seen(size, 0);
  seen[region.seed] = 1;
  pixels.push_back(region.seed);
  for (std::size_t next = 0; next < pixels.size(); ++next) {
    const std::uint32_t p = pixels[next];
    const std::uint32_t column = p % width;
    const std::uint32_t candidates[4] = {p - 1, p + 1, p - width, p + width};
    const bool valid[4] = {column > 0, column + 1 < width, p >= width, p + width < size};
    for (int i = 0; i < 4; ++i) {
      const std::uint32_t q = candidates[i];
      if (valid[i] && !seen[q] && inside(q)) {
        seen[q] = 1;
        pixels.push_back(q);
      }
    }
  }
  std::sort(pixels.begin(), pixels.end());
}

}  // namespace regdesc
