// edge: a weighted edge of the segmentation graph, and also a point of a segmented
// region's point list. Shared by the graph-based segmentation and the segment region
// descriptors.
#pragma once

namespace regdesc {

// As a graph edge, u and v are vertex numbers (pixel index = row * width + column) and
// weight the colour distance between them. As a region point, u is the column, v the
// row and weight the region's number.
struct edge {
  float weight;
  int u;
  int v;
};

// Edges compare by weight only.
inline bool operator<(const edge& a, const edge& b) { return a.weight < b.weight; }
inline bool operator>(const edge& a, const edge& b) { return a.weight > b.weight; }
inline bool operator<=(const edge& a, const edge& b) { return a.weight <= b.weight; }
inline bool operator==(const edge& a, const edge& b) { return a.weight == b.weight; }

}  // namespace regdesc
