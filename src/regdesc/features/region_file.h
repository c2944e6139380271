// Region files as the describing commands read them: the common text format, checked
// for being a region file at all, each region kept as its centre, its ellipse as written
// and the scale and shape matrix a record would get from it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <regdesc/features/feature_descriptor.h>

namespace regdesc {

// One region of a region file. x, y and the shape fields are the record slots that
// readCommon fills; a, b, c the ellipse as read (double).
struct RegionEllipse {
  float x = 0, y = 0;
  double a = 1, b = 0, c = 1;
  float s = 1;
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};

// The region of an ellipse, with the scale and shape readCommon derives from it.
RegionEllipse ellipseRegion(float x, float y, double a, double b, double c);
// The region of a record: its centre, scale and shape, and the ellipse they make.
RegionEllipse recordRegion(const FeatureDescriptor& record);

// Reads the regions of a common-format file in file order, as loadFeatures reads records
// (same values; descriptor values after the ellipse are skipped; a count that disagrees
// with the records found prints loadFeatures' two warning lines on messages).
// False, with a one-line reason naming the file in error and regions unchanged, when
// the file cannot be opened, is not a regular file, or is plainly not a region file: its
// first line is not a single number (the dimension) or the second number is not a
// whole count of at least 0.
bool readRegionFile(const char* path, std::vector<RegionEllipse>& regions, std::ostream& messages,
                    std::string& error);

// Parses region file text held in memory; name is used in error only.
bool parseRegionText(std::string text, const char* name, std::vector<RegionEllipse>& regions,
                     std::ostream& messages, std::string& error);

}  // namespace regdesc
