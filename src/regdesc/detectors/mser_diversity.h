// The diversity rule of the MSER detector: of nested candidate regions whose areas are
// too close, only the most stable is kept.
#pragma once

#include <regdesc/detectors/mser_component_tree.h>

#include <cstdint>
#include <vector>

namespace regdesc {

// Keeps, among the nodes flagged in kept (one flag per node of nodes), those that are
// the most stable of their neighbourhood: candidates are taken by rising variation
// (the ancestor first on equal variations), and one is dropped when a candidate
// already taken is its ancestor or its descendant and the two areas differ by less
// than minDiversity times the larger. A region is thus dropped only for a region that
// is kept, never for one that was itself dropped. variation has one value per node
// (read for the flagged nodes only); nodes follow the component tree's order (children
// before parents). The result depends on the inputs only.
void keepDiverseMserNodes(const std::vector<ComponentNode>& nodes,
                          const std::vector<float>& variation, double minDiversity,
                          std::vector<std::uint8_t>& kept);

}  // namespace regdesc
