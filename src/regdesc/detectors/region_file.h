// Region files written from detected regions: a header line "1" (no descriptor values)
// and the record count, then one record per line in the common format (x y a b c, the
// ellipse of the record's scale and shape) or the full-parameter format (the 36 slots,
// type bits included). Unlike the descriptor-file writer, an empty list still gives a
// file with the count 0.
#pragma once

#include <ostream>
#include <string>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// formatFlag non-zero: common format; 0: full parameters.
void writeRegionText(const FeatureList& regions, std::ostream& out, int formatFlag);

// The same into a file; false with "cannot write region file: PATH" in error when the
// file cannot be opened or written.
bool writeRegionFile(const FeatureList& regions, const std::string& path, int formatFlag,
                     std::string& error);

}  // namespace regdesc
