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
// the file cannot be opened (with the reason: missing, a folder, no permission), is not
// a regular file, or is plainly not a region file: it does not start with a number (the
// dimension) followed by a whole count of at least 0, alone on the first line or both.
bool readRegionFile(const char* path, std::vector<RegionEllipse>& regions, std::ostream& messages,
                    std::string& error);
// The same, and one line per problem in warnings, each naming the file and the record
// (counted from 1): a word that is not a number (reading stops there, as loadFeatures
// stops), a field that is not finite ("nan", "inf", "1e999": the region is kept with
// that value, so that its descriptor line stays in place as zeros), a line with more
// values than the header's dimension gives (the rest of the line is skipped, so that the
// records stay in step), a file that ends inside a record or holds fewer records than
// its header says. The header's dimension and count may share the first line.
bool readRegionFile(const char* path, std::vector<RegionEllipse>& regions, std::ostream& messages,
                    std::vector<std::string>& warnings, std::string& error);

// Parses region file text held in memory; name is used in messages only.
bool parseRegionText(std::string text, const char* name, std::vector<RegionEllipse>& regions,
                     std::ostream& messages, std::string& error);
bool parseRegionText(std::string text, const char* name, std::vector<RegionEllipse>& regions,
                     std::ostream& messages, std::vector<std::string>& warnings, std::string& error);

}  // namespace regdesc
