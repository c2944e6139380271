// Segmentation of three colour planes into labelled regions with point lists.
#include <regdesc/segments/segment_image.h>

#include <climits>
#include <cmath>
#include <iostream>
#include <memory>

#include <regdesc/segments/segment_graph.h>

namespace regdesc {

namespace {

// Region numbers are stored in float labels: beyond 2^24 they would not be exact.
constexpr int max_exact_label = 1 << 24;

bool isFloatOfSize(const ImageContent* image, unsigned width, unsigned height) {
  return image != nullptr && image->bufferType == BUF_FLOAT && image->width == width &&
         image->height == height;
}

// Edges of the 8-connected grid: right and lower edges of every pixel, and the two
// diagonals to the right.
long long gridEdgeCount(long long width, long long height) {
  if (width <= 0 || height <= 0) return 0;
  return (width - 1) * height + width * (height - 1) + 2 * (width - 1) * (height - 1);
}

// Fills edges in creation order and the gradient and orientation images.
int buildGraph(ImageContent* r, ImageContent* g, ImageContent* b, edge* edges, ImageContent* grad,
               ImageContent* ori) {
  const int width = static_cast<int>(r->width), height = static_cast<int>(r->height);
  const float* red = r->floatGray[0];
  const float* green = g->floatGray[0];
  const float* blue = b->floatGray[0];
  auto dist = [&](int p, int q) {
    const float dr = red[p] - red[q], dg = green[p] - green[q], db = blue[p] - blue[q];
    return std::sqrt(dr * dr + dg * dg + db * db);
  };
  int n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = y * width + x;
      float dR = 0, dD = 0, dDR = 0, dUR = 0;
      if (x < width - 1) {
        dR = dist(p, p + 1);
        edges[n++] = edge{dR, p, p + 1};
      }
      if (y < height - 1) {
        dD = dist(p, p + width);
        edges[n++] = edge{dD, p, p + width};
      }
      if (x < width - 1 && y < height - 1) {
        dDR = dist(p, p + width + 1);
        edges[n++] = edge{dDR, p, p + width + 1};
      }
      if (x < width - 1 && y > 0) {
        dUR = dist(p, p - width + 1);
        edges[n++] = edge{dUR, p, p - width + 1};
      }
      grad->floatGray[y][x] = dR + dD + dUR + dDR;
      // Kept in double, stored as float: part of the result.
      float o = static_cast<float>(std::atan2(static_cast<double>(dD), static_cast<double>(dR)));
      if (dUR > dDR) o = -o;
      ori->floatGray[y][x] = o;
    }
  }
  return n;
}

// Joins the two sets of every edge, in sorted order, while either is below minSize.
void joinSmallSets(universe& forest, const edge* edges, int nEdges, int minSize) {
  for (int i = 0; i < nEdges; ++i) {
    const int a = forest.find(edges[i].u);
    const int b = forest.find(edges[i].v);
    if (a != b && (forest.size(a) < minSize || forest.size(b) < minSize)) forest.join(a, b);
  }
}

// Appends to the regions the points at boundary_step from every centre pixel whose
// region differs from the centre's (each once per centre, in the order up, left,
// right, down).
void addBoundaryPoints(const ImageContent& labels, std::vector<segment*>& segs) {
  const int width = static_cast<int>(labels.width), height = static_cast<int>(labels.height);
  const int step = segment_boundary_step;
  const float* const* L = labels.floatGray;
  for (int y = segment_boundary_margin; y < height - segment_boundary_margin; ++y) {
    for (int x = segment_boundary_margin; x < width - segment_boundary_margin; ++x) {
      const int c0 = static_cast<int>(L[y][x]);
      const int up = static_cast<int>(L[y - step][x]);
      const int left = static_cast<int>(L[y][x - step]);
      const int right = static_cast<int>(L[y][x + step]);
      const int down = static_cast<int>(L[y + step][x]);
      if (up != c0) segs[up - 1]->edges.push_back(edge{static_cast<float>(up), x, y - step});
      if (left != c0 && left != up) {
        segs[left - 1]->edges.push_back(edge{static_cast<float>(left), x - step, y});
      }
      if (right != c0 && right != up && right != left) {
        segs[right - 1]->edges.push_back(edge{static_cast<float>(right), x + step, y});
      }
      if (down != c0 && down != up && down != left && down != right) {
        segs[down - 1]->edges.push_back(edge{static_cast<float>(down), x, y + step});
      }
    }
  }
}

}  // namespace

void segment_image(ImageContent* r, ImageContent* g, ImageContent* b, float c, int minSize,
                   int& numSets, ImageContent* grad, ImageContent* ori, ImageContent* labels,
                   std::vector<segment*>& segs) {
  if (r == nullptr) {
    std::cout << "segment_image: missing colour plane" << std::endl;
    return;
  }
  const unsigned width = r->width, height = r->height;
  if (!isFloatOfSize(r, width, height) || !isFloatOfSize(g, width, height) ||
      !isFloatOfSize(b, width, height) || !isFloatOfSize(grad, width, height) ||
      !isFloatOfSize(ori, width, height) || !isFloatOfSize(labels, width, height)) {
    std::cout << "segment_image: planes and output images must be float images of one size"
              << std::endl;
    return;
  }
  const long long nEdgesWanted = gridEdgeCount(width, height);
  if (nEdgesWanted > INT_MAX) {
    std::cout << "segment_image: image too large: " << width << " x " << height << std::endl;
    return;
  }
  const int nVertices = static_cast<int>(width * height);
  if (nVertices == 0) {
    numSets = 0;
    return;
  }

  // The edge array is allocated once and released as soon as the joins are done.
  std::unique_ptr<edge[]> edges(new edge[static_cast<std::size_t>(nEdgesWanted)]);
  const int nEdges = buildGraph(r, g, b, edges.get(), grad, ori);
  std::unique_ptr<universe> forest(segment_graph(nVertices, nEdges, edges.get(), c));
  joinSmallSets(*forest, edges.get(), nEdges, minSize);
  edges.reset();
  numSets = forest->sets;

  const int m = segment_interior_margin;
  const int W = static_cast<int>(width), H = static_cast<int>(height);
  if (W - 2 * m <= 0 || H - 2 * m <= 0) return;

  // Regions are numbered in increasing order of their root; the number of a root is
  // kept at the root's index. Labels are written first, then the point lists are
  // filled in row-major order, each reserved at its final size.
  std::vector<int> regionOfRoot(static_cast<std::size_t>(nVertices), 0);
  for (int y = m; y < H - m; ++y)
    for (int x = m; x < W - m; ++x) regionOfRoot[forest->find(y * W + x)] = 1;
  int regions = 0;
  for (int& region : regionOfRoot)
    if (region != 0) region = ++regions;
  if (regions > max_exact_label) {
    std::cout << "segment_image: too many regions to label: " << regions << std::endl;
    return;
  }
  std::vector<int> pointCount(static_cast<std::size_t>(regions) + 1, 0);
  for (int y = m; y < H - m; ++y) {
    for (int x = m; x < W - m; ++x) {
      const int region = regionOfRoot[forest->find(y * W + x)];
      labels->floatGray[y][x] = static_cast<float>(region);
      pointCount[region]++;
    }
  }
  forest.reset();
  regionOfRoot = std::vector<int>();

  const std::size_t first = segs.size();
  for (int k = 1; k <= regions; ++k) {
    segment* region = new segment;
    region->edges.reserve(static_cast<std::size_t>(pointCount[k]));
    segs.push_back(region);
  }
  for (int y = m; y < H - m; ++y) {
    for (int x = m; x < W - m; ++x) {
      const float region = labels->floatGray[y][x];
      segs[first + static_cast<std::size_t>(region) - 1]->edges.push_back(edge{region, x, y});
    }
  }
  std::vector<segment*> added(segs.begin() + static_cast<std::ptrdiff_t>(first), segs.end());
  addBoundaryPoints(*labels, added);
}

}  // namespace regdesc
