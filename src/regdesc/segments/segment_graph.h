// Graph-based segmentation of a weighted graph: edges in order of increasing weight
// join two sets when the weight is not larger than the internal threshold of either,
// the threshold being the largest weight inside a set plus c divided by its size.
#pragma once

#include <regdesc/segments/disjoint_set.h>
#include <regdesc/segments/graph_edge.h>

namespace regdesc {

// Sorts edges[0 .. nEdges-1] in place by ascending weight. Equal weights keep the order
// in which the segmentation of an image creates its edges: by u, then the edges to
// larger vertex numbers by v, then those to smaller ones by v. The order therefore
// depends only on the edges, not on their positions in the array.
void sortEdges(edge* edges, int nEdges);

// Segments a graph of nVertices vertices: sorts the edges with sortEdges, then joins.
// c: the threshold constant (larger values give larger regions). Edges whose ends are
// not vertex numbers are skipped. Returns a new forest owned by the caller.
universe* segment_graph(int nVertices, int nEdges, edge* edges, float c);

}  // namespace regdesc
