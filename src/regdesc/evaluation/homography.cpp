// Homographies: reading, inversion, and the affine transfer of elliptical regions.
#include <regdesc/evaluation/homography.h>

#include <algorithm>
#include <cmath>

#include <regdesc/support/text_number_reader.h>

namespace regdesc {

namespace {

constexpr int homography_elements = 9;
// A determinant below this share of the product of the elements' scale counts as zero.
constexpr double singular_relative_determinant = 1e-14;

double largestMagnitude(const Homography& m) {
  double largest = 0;
  for (const auto& row : m.h)
    for (double v : row) largest = std::max(largest, std::fabs(v));
  return largest;
}

}  // namespace

bool parseHomography(const std::string& text, const char* name, Homography& homography,
                     std::string& error) {
  TextNumberReader input(text);
  Homography result;
  for (int k = 0; k < homography_elements; ++k) {
    double value = 0;
    if (!(input >> value)) {
      error = std::string("homography file ") + name + " holds " + std::to_string(k) +
              " of its 9 numbers";
      return false;
    }
    if (!std::isfinite(value)) {
      error = std::string("non-finite element in homography file ") + name;
      return false;
    }
    result.h[k / 3][k % 3] = value;
  }
  double extra = 0;
  if (input >> extra) {
    error = std::string("homography file ") + name + " holds more than 9 numbers";
    return false;
  }
  Homography inverse;
  if (!invertHomography(result, inverse)) {
    error = std::string("singular homography in ") + name;
    return false;
  }
  homography = result;
  return true;
}

bool readHomographyFile(const char* path, Homography& homography, std::string& error) {
  std::string text;
  if (!TextNumberReader::loadFile(path, text)) {
    error = std::string("cannot read homography file ") + path;
    return false;
  }
  return parseHomography(text, path, homography, error);
}

bool invertHomography(const Homography& homography, Homography& inverse) {
  const double scale = largestMagnitude(homography);
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  // Work on the matrix scaled to unit largest element: the determinant test is then
  // independent of the overall scale, which a homography does not have.
  double m[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = homography.h[r][c] / scale;
  double adj[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Cofactor of element (c, r): the adjugate is the transposed cofactor matrix.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      adj[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
    }
  }
  const double det = m[0][0] * adj[0][0] + m[0][1] * adj[1][0] + m[0][2] * adj[2][0];
  if (!(std::fabs(det) > singular_relative_determinant) || !std::isfinite(det)) return false;
  Homography result;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) result.h[r][c] = adj[r][c] / det;
  const double resultScale = largestMagnitude(result);
  for (auto& row : result.h)
    for (double& v : row) v /= resultScale;
  inverse = result;
  return true;
}

bool mapPoint(const Homography& m, double x, double y, double& mappedX, double& mappedY) {
  const double w = m.h[2][0] * x + m.h[2][1] * y + m.h[2][2];
  if (!(w > 0)) return false;
  mappedX = (m.h[0][0] * x + m.h[0][1] * y + m.h[0][2]) / w;
  mappedY = (m.h[1][0] * x + m.h[1][1] * y + m.h[1][2]) / w;
  return std::isfinite(mappedX) && std::isfinite(mappedY);
}

bool mapEllipse(const Homography& m, const EllipseRegion& region, EllipseRegion& mapped) {
  double cx = 0, cy = 0;
  if (!mapPoint(m, region.x, region.y, cx, cy)) return false;
  const double w = m.h[2][0] * region.x + m.h[2][1] * region.y + m.h[2][2];
  // d(x')/dx = (h00 - x' h20) / w and likewise for the other three entries.
  const double j11 = (m.h[0][0] - cx * m.h[2][0]) / w;
  const double j12 = (m.h[0][1] - cx * m.h[2][1]) / w;
  const double j21 = (m.h[1][0] - cy * m.h[2][0]) / w;
  const double j22 = (m.h[1][1] - cy * m.h[2][1]) / w;
  const double det = j11 * j22 - j12 * j21;
  if (!(det != 0) || !std::isfinite(det)) return false;
  // K = J^-1; mapped E = K^T E K.
  const double k11 = j22 / det, k12 = -j12 / det, k21 = -j21 / det, k22 = j11 / det;
  // E K, column by column.
  const double ek11 = region.a * k11 + region.b * k21, ek12 = region.a * k12 + region.b * k22;
  const double ek21 = region.b * k11 + region.c * k21, ek22 = region.b * k12 + region.c * k22;
  EllipseRegion result;
  result.x = cx;
  result.y = cy;
  result.a = k11 * ek11 + k21 * ek21;
  result.b = k11 * ek12 + k21 * ek22;
  result.c = k12 * ek12 + k22 * ek22;
  if (!isProperEllipse(result)) return false;
  mapped = result;
  return true;
}

}  // namespace regdesc
