// Region files for the evaluation, read strictly and in double precision.
#include <regdesc/evaluation/region_set.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

// Storage reserved from the header's figures is capped: beyond these the records
// must arrive first, so that a corrupt header cannot make the reader allocate
// gigabytes up front (or ask for more than a vector can hold).
constexpr std::size_t max_reserved_regions = 1 << 20;
// 2^24 floats take 64 MiB. Larger files still load, since the vectors grow as values arrive.
constexpr std::size_t max_reserved_values = 1 << 24;

}  // namespace

// The positive sign of a is needed besides det > 0: a = c = -1, b = 0 also has determinant 1.
bool isProperEllipse(const EllipseRegion& r) {
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.a) || !std::isfinite(r.b) ||
      !std::isfinite(r.c))
    return false;
  // The determinant of finite values can still overflow or underflow: a = c = 1e200 gives infinity
  // and a = c = 1e-200 gives 0, and both are refused, so the functions below can divide by it.
  const double det = r.a * r.c - r.b * r.b;
  return r.a > 0 && r.c > 0 && det > 0 && std::isfinite(det);
}

// The area is pi / sqrt(det), so r^2 = det^(-1/2). For a = c = 0.25 and b = 0, det is 0.0625 and
// the radius 2.
double ellipseRadius(const EllipseRegion& r) { return std::pow(r.a * r.c - r.b * r.b, -0.25); }

// The squared half extents are the diagonal of the inverse matrix, which is why the width takes c
// and the height a.
void ellipseHalfExtents(const EllipseRegion& r, double& halfWidth, double& halfHeight) {
  const double det = r.a * r.c - r.b * r.b;
  halfWidth = std::sqrt(r.c / det);
  halfHeight = std::sqrt(r.a / det);
}

// Parses into a local set and moves it to the caller's at the very end, so a failure at any record
// leaves set as it was.
bool parseRegionText(const std::string& text, const char* name, RegionSet& set,
                     std::string& error) {
  TextNumberReader input(text);
  // Read as a float because headers may write the length as 1.0.
  float dimensionValue = 0;
  int count = 0;
  if (!(input >> dimensionValue >> count) || !std::isfinite(dimensionValue)) {
    error = std::string("cannot read the header of region file ") + name;
    return false;
  }
  if (count < 0) {
    error = std::string("negative region count in ") + name;
    return false;
  }
  // The descriptor length is the header's value truncated, 0 for 1 or less.
  if (dimensionValue > static_cast<float>(std::numeric_limits<int>::max() / 2)) {
    error = std::string("descriptor length too large in ") + name;
    return false;
  }
  // The check above leaves at most 2^30, so the conversion to int is defined. 3.7 becomes 3.
  const int dimension = dimensionValue > 1 ? static_cast<int>(dimensionValue) : 0;

  RegionSet result;
  result.dimension = dimension;
  // count is not negative here, so the conversion to size_t keeps its value.
  const std::size_t reserve =
      std::min<std::size_t>(static_cast<std::size_t>(count), max_reserved_regions);
  result.regions.reserve(reserve);
  result.descriptors.reserve(
      std::min(reserve * static_cast<std::size_t>(dimension), max_reserved_values));
  // Values are appended region by region, so region k's row starts at k * dimension and firstRow
  // can stay empty.
  for (int k = 0; k < count; ++k) {
    EllipseRegion region;
    if (!(input >> region.x >> region.y >> region.a >> region.b >> region.c)) {
      error = std::string("region file ") + name + " holds " + std::to_string(k) + " of its " +
              std::to_string(count) + " regions";
      return false;
    }
    if (!std::isfinite(region.x) || !std::isfinite(region.y) || !std::isfinite(region.a) ||
        !std::isfinite(region.b) || !std::isfinite(region.c)) {
      error = std::string("non-finite value in region ") + std::to_string(k) + " of " + name;
      return false;
    }
    for (int d = 0; d < dimension; ++d) {
      float value = 0;
      if (!(input >> value)) {
        error = std::string("region ") + std::to_string(k) + " of " + name + " lacks " +
                "descriptor values (length " + std::to_string(dimension) + ")";
        return false;
      }
      if (!std::isfinite(value)) {
        error = std::string("non-finite descriptor value in region ") + std::to_string(k) + " of " +
                name;
        return false;
      }
      result.descriptors.push_back(value);
    }
    result.regions.push_back(region);
  }
  set = std::move(result);
  return true;
}

bool readRegionFile(const char* path, RegionSet& set, std::string& error) {
  std::string text;
  if (!TextNumberReader::loadFile(path, text)) {
    error = std::string("cannot read region file ") + path;
    return false;
  }
  // The path doubles as the name in the parser's messages.
  return parseRegionText(text, path, set, error);
}

}  // namespace regdesc
