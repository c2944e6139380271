// Affine correspondences from matched oriented ellipses.
#include <regdesc/verification/correspondence.h>

#include <cmath>

namespace regdesc {

namespace {

// The symmetric square root of a positive definite [a b; b c] (power +1/2 or -1/2), by
// its eigen-decomposition. False when the matrix is not positive definite.
bool symmetricPower(double a, double b, double c, bool inverse, double out[4]) {
  if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) return false;
  // The eigenvalues are mean + half and mean - half: a = c = 2 with b = 1 gives 3 and 1.
  const double mean = (a + c) / 2, half = std::hypot((a - c) / 2, b);
  const double large = mean + half, small = mean - half;
  // The smaller eigenvalue being positive implies the larger one is too, so this one test guards
  // the roots and reciprocals below. For a = c = 0.01 and b = 0.02 it is -0.01, and the matrix is
  // refused.
  if (!(small > 0)) return false;
  // Unit eigenvector (cos t, sin t) of the larger eigenvalue.
  const double t = 0.5 * std::atan2(2 * b, a - c);
  // For a circle the eigenvector direction is arbitrary, but then pl equals ps and the terms in t
  // cancel out.
  const double ct = std::cos(t), st = std::sin(t);
  const double pl = inverse ? 1 / std::sqrt(large) : std::sqrt(large);
  const double ps = inverse ? 1 / std::sqrt(small) : std::sqrt(small);
  // Sum of pl times the projector on (ct, st) and ps times the projector on (-st, ct), stored
  // row-major.
  out[0] = pl * ct * ct + ps * st * st;
  out[1] = (pl - ps) * ct * st;
  out[2] = out[1];
  out[3] = pl * st * st + ps * ct * ct;
  return true;
}

}  // namespace

bool localAffineMap(const DescriptorRegion& region1, double angle1, const DescriptorRegion& region2,
                    double angle2, double map[4]) {
  double root1[4], inverseRoot2[4];
  if (!std::isfinite(angle1) || !std::isfinite(angle2) ||
      !symmetricPower(region1.a, region1.b, region1.c, false, root1) ||
      !symmetricPower(region2.a, region2.b, region2.c, true, inverseRoot2))
    return false;
  const double cr = std::cos(angle2 - angle1), sr = std::sin(angle2 - angle1);
  // R E1^(1/2), then E2^(-1/2) (R E1^(1/2)).
  const double r00 = cr * root1[0] - sr * root1[2], r01 = cr * root1[1] - sr * root1[3];
  const double r10 = sr * root1[0] + cr * root1[2], r11 = sr * root1[1] + cr * root1[3];
  // For circles of radius 10 and 5 at equal angles, root1 is 0.1 and inverseRoot2 is 5 on the
  // diagonal, so the map is 0.5 times the identity.
  map[0] = inverseRoot2[0] * r00 + inverseRoot2[1] * r10;
  map[1] = inverseRoot2[0] * r01 + inverseRoot2[1] * r11;
  map[2] = inverseRoot2[2] * r00 + inverseRoot2[3] * r10;
  map[3] = inverseRoot2[2] * r01 + inverseRoot2[3] * r11;
  // Finite inputs can still overflow in the products. The map has been written by now, so callers
  // may use it only when the result is true.
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(map[k])) return false;
  return true;
}

bool makeCorrespondences(const DescriptorSet& set1, const std::vector<float>& angles1, const DescriptorSet& set2,
                         const std::vector<float>& angles2, const std::vector<DescriptorMatch>& matches,
                         std::vector<Correspondence>& correspondences, std::string& message) {
  // Cleared before any check, so every failure leaves the output empty; the list is built in
  // result and handed over only once all matches have passed.
  correspondences.clear();
  if (!angles1.empty() && angles1.size() != set1.count()) {
    message = "angle file 1 holds " + std::to_string(angles1.size()) + " angles for " +
              std::to_string(set1.count()) + " descriptors";
    return false;
  }
  if (!angles2.empty() && angles2.size() != set2.count()) {
    message = "angle file 2 holds " + std::to_string(angles2.size()) + " angles for " +
              std::to_string(set2.count()) + " descriptors";
    return false;
  }
  // Angles for one set alone give no maps, though the length of that list is still checked above.
  const bool withAngles = !angles1.empty() && !angles2.empty();
  std::vector<Correspondence> result;
  result.reserve(matches.size());
  for (const DescriptorMatch& match : matches) {
    // Must come before the region references below, which index the sets without a check of their
    // own.
    if (match.index1 >= set1.count() || match.index2 >= set2.count()) {
      message = "match " + std::to_string(match.index1) + " " + std::to_string(match.index2) +
                " is out of range (" + std::to_string(set1.count()) + " and " + std::to_string(set2.count()) +
                " descriptors)";
      return false;
    }
    const DescriptorRegion& region1 = set1.regions[match.index1];
    const DescriptorRegion& region2 = set2.regions[match.index2];
    Correspondence c;
    c.x1 = region1.x;
    c.y1 = region1.y;
    c.x2 = region2.x;
    c.y2 = region2.y;
    if (withAngles) {
      double map[4];
      // A refused map is no error: the correspondence keeps its centres, the identity default and
      // hasAffine false, and can still serve the point solvers.
      if (localAffineMap(region1, angles1[match.index1], region2, angles2[match.index2], map)) {
        c.a11 = map[0];
        c.a12 = map[1];
        c.a21 = map[2];
        c.a22 = map[3];
        c.hasAffine = true;
      }
    }
    // Distances 2 and 4 give the key 0.5. A second distance of zero gives 0 without dividing, and
    // a negative one leaves the plain distance as the key.
    if (match.secondDistance > 0) {
      c.order = match.distance / match.secondDistance;
    } else {
      c.order = match.secondDistance == 0 ? 0 : match.distance;
    }
    result.push_back(c);
  }
  correspondences = std::move(result);
  return true;
}

}  // namespace regdesc
