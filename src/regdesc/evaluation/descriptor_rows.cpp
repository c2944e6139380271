// Tying descriptor rows to their regions.
#include <regdesc/evaluation/descriptor_rows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <regdesc/features/descriptor_lines.h>
#include <regdesc/features/region_file.h>

namespace regdesc {

namespace {

using Fields = std::array<double, 5>;  // x y a b c

enum class RowConvention { ellipse, circle, shape };
constexpr RowConvention conventions[] = {RowConvention::ellipse, RowConvention::circle,
                                         RowConvention::shape};

Fields fieldsOf(const EllipseRegion& r) { return {r.x, r.y, r.a, r.b, r.c}; }

// The fields a describing command writes for region r in the given convention: formatted
// as it formats them and read back, so that they compare with a row as read.
Fields writtenFields(const EllipseRegion& r, RowConvention convention) {
  if (convention == RowConvention::ellipse) return fieldsOf(r);
  const RegionEllipse region =
      ellipseRegion(static_cast<float>(r.x), static_cast<float>(r.y), r.a, r.b, r.c);
  std::string text;
  if (convention == RowConvention::circle) {
    appendRegionFields(text, region.x, region.y, region.s);
  } else {
    appendShapeFields(text, region.x, region.y, region.s, region.m11, region.m12, region.m21,
                      region.m22);
  }
  Fields fields{};
  const char* p = text.c_str();
  for (double& value : fields) {
    char* end = nullptr;
    value = std::strtod(p, &end);
    p = end;
  }
  return fields;
}

// Equal up to the last of the six significant digits the files keep (a centre read as
// float by one reader and double by another may round apart there).
bool sameFields(const Fields& u, const Fields& v) {
  constexpr double relative = 1e-5;
  for (std::size_t k = 0; k < u.size(); ++k) {
    const double tolerance = relative * std::max(std::fabs(u[k]), std::fabs(v[k])) + 1e-12;
    if (!(std::fabs(u[k] - v[k]) <= tolerance)) return false;
  }
  return true;
}

// Groups the rows by region under one convention; false at the first row that does not
// follow, with its index in failedRow (rows.size() when regions are left without rows).
bool groupRows(const RegionSet& regions, const RegionSet& rows, RowConvention convention,
               std::vector<std::size_t>& firstRow, std::size_t& failedRow) {
  const std::size_t n = regions.size(), m = rows.size();
  std::vector<Fields> keys;
  keys.reserve(n);
  for (const EllipseRegion& region : regions.regions) keys.push_back(writtenFields(region, convention));
  firstRow.assign(1, 0);
  std::size_t r = 0, k = 0;
  while (k < n) {
    const Fields& key = keys[k];
    std::size_t lastRegion = k + 1;
    while (lastRegion < n && sameFields(keys[lastRegion], key)) ++lastRegion;
    std::size_t lastRow = r;
    while (lastRow < m && sameFields(fieldsOf(rows.regions[lastRow]), key)) ++lastRow;
    const std::size_t regionRun = lastRegion - k, rowRun = lastRow - r;
    if (rowRun < regionRun || rowRun % regionRun != 0) {
      failedRow = lastRow;
      return false;
    }
    for (std::size_t j = 0; j < regionRun; ++j) firstRow.push_back(r + (j + 1) * (rowRun / regionRun));
    r = lastRow;
    k = lastRegion;
  }
  failedRow = r;
  return r == m;
}

}  // namespace

bool attachDescriptorRows(RegionSet& regions, const RegionSet& rows, const std::string& regionsName,
                          const std::string& rowsName, std::string& error) {
  std::size_t furthest = 0;
  for (const RowConvention convention : conventions) {
    std::vector<std::size_t> firstRow;
    std::size_t failedRow = 0;
    if (groupRows(regions, rows, convention, firstRow, failedRow)) {
      regions.dimension = rows.dimension;
      regions.descriptors = rows.descriptors;
      regions.firstRow = std::move(firstRow);
      return true;
    }
    furthest = std::max(furthest, failedRow);
  }
  if (furthest >= rows.size()) {
    error = "descriptors " + rowsName + " end before the regions of " + regionsName +
            " do: they were computed from other regions";
  } else {
    const EllipseRegion& row = rows.regions[furthest];
    const float centre[2] = {static_cast<float>(row.x), static_cast<float>(row.y)};
    std::string position;
    appendValues(position, centre, 2);
    error = "descriptors " + rowsName + " do not follow the regions of " + regionsName + ": row " +
            std::to_string(furthest + 1) + " (x, y =" + position + ") is not a region there in order";
  }
  return false;
}

}  // namespace regdesc
