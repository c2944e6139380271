// Ties the rows of a descriptor file to the regions of the region file it was computed
// from, so that the evaluation measures regions (their geometry from the region file)
// and describes each by all of its rows (one per orientation in angle mode 2).
#pragma once

#include <string>

#include <regdesc/evaluation/region_set.h>

namespace regdesc {

// Gives regions the descriptor rows of rows (a descriptor file read by readRegionFile):
// its dimension, descriptors and firstRow. The rows must follow the regions in file
// order, one or more per region, each row's fields being its region written in one of
// the conventions of the describing commands: the region's own "x y a b c", the circle
// of its scale "x y 1/s^2 0 1/s^2" (the classic road), or the ellipse of its scale and
// shape (the region pipeline); the first convention that ties every row is used.
// Identical consecutive regions share their identical rows equally. False, with a
// one-line message naming both files and the first row that does not follow, when the
// rows belong to other regions; regions is then unchanged.
bool attachDescriptorRows(RegionSet& regions, const RegionSet& rows, const std::string& regionsName,
                          const std::string& rowsName, std::string& error);

}  // namespace regdesc
