// The regions of one image as the evaluation sees them: ellipses in the common text
// format (x y a b c, x = column, y = row; a point p lies inside when
// a(px-x)^2 + 2b(px-x)(py-y) + c(py-y)^2 <= 1), with their descriptors when the file
// carries any. Read in double precision so that no rounding happens before the
// geometry is compared.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace regdesc {

struct EllipseRegion {
  double x = 0, y = 0;         // centre: column, row
  double a = 1, b = 0, c = 1;  // ellipse matrix [a b; b c]
};

// A region file: its ellipses and, when dimension > 0, rows of dimension descriptor
// values, row-major (row r's values start at r * dimension). A region may have several
// rows (one per orientation): region k owns rows firstRow[k] .. firstRow[k + 1] - 1.
// Without firstRow, row k is region k's only row, as in a file read by itself.
struct RegionSet {
  std::vector<EllipseRegion> regions;
  int dimension = 0;
  std::vector<float> descriptors;
  std::vector<std::size_t> firstRow;  // empty, or regions.size() + 1 increasing entries

  std::size_t size() const { return regions.size(); }
  const float* descriptor(std::size_t row) const {
    return descriptors.data() + row * static_cast<std::size_t>(dimension);
  }
  std::size_t rowCount() const {
    return dimension > 0 ? descriptors.size() / static_cast<std::size_t>(dimension) : 0;
  }
  std::size_t rowsBegin(std::size_t k) const { return firstRow.empty() ? k : firstRow[k]; }
  std::size_t rowsEnd(std::size_t k) const { return firstRow.empty() ? k + 1 : firstRow[k + 1]; }
};

// True when the ellipse is a proper one: finite values, a > 0, c > 0 and ac - b^2 > 0.
bool isProperEllipse(const EllipseRegion& region);

// Radius of the circle of the same area: the geometric mean of the semi-axes,
// (ac - b^2)^(-1/4). Only for proper ellipses.
double ellipseRadius(const EllipseRegion& region);

// Half-widths of the ellipse's bounding box along x and y: sqrt(c / det) and
// sqrt(a / det), det = ac - b^2. Only for proper ellipses.
void ellipseHalfExtents(const EllipseRegion& region, double& halfWidth, double& halfHeight);

// Reads a feature text file in the common format: the descriptor length (a value of
// 1 or less means none), the region count, then x y a b c and the descriptor values
// of each region. Stricter than the tool's reader, because an evaluation must not
// run on part of a file: false with a one-line message naming the file when it
// cannot be read, a number is missing or malformed, or a value is not finite.
// Ellipses that are not proper are kept; the evaluation skips and counts them.
bool readRegionFile(const char* path, RegionSet& set, std::string& error);

// The same from text in memory; name is used in messages.
bool parseRegionText(const std::string& text, const char* name, RegionSet& set, std::string& error);

}  // namespace regdesc
