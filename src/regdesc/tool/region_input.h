// The region file of a describing run, read the same way by every road: its name and
// record count on the console, one error line when it cannot be opened.
#pragma once

#include <ostream>
#include <vector>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// Prints the file name, reads the regions (common text format) into records and prints
// their count. False, after "error: cannot open region file NAME" on err, when the name
// is not a regular file that can be opened (a folder or a device is not a region file,
// even though a stream opens on it).
bool readRegionFile(const char* regions, FeatureList& records, std::ostream& out,
                    std::ostream& err);

// What the classic road keeps of a region: its centre and scale, as read.
struct RegionCircle {
  float x, y, s;
};

// readRegionFile for the classic road: the same console text and errors, but only the
// centre and scale of each region are kept, in file order (no record per region).
bool readRegionCircles(const char* regions, std::vector<RegionCircle>& circles, std::ostream& out,
                       std::ostream& err);

}  // namespace regdesc
