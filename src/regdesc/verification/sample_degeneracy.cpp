// Degenerate samples and implausible homographies.
#include <regdesc/verification/sample_degeneracy.h>

#include <cmath>

namespace regdesc {

namespace {

// Three points count as collinear when twice the area of their triangle is below this
// share of the square of their largest side.
constexpr double collinear_share = 1e-6;

// Comparing area with a squared length makes the test independent of scale. For (0, 0), (100, 0),
// (50, h) twice the area is 100h and the limit 0.01, so h up to 0.0001 counts as collinear.
bool collinear(double ax, double ay, double bx, double by, double cx, double cy) {
  const double area = std::fabs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
  const double side = std::fmax(std::fmax(std::hypot(bx - ax, by - ay), std::hypot(cx - ax, cy - ay)),
                                std::hypot(cx - bx, cy - by));
  // Coincident points give 0 > 0 and so count as collinear, as does a NaN.
  return !(area > collinear_share * side * side);
}

}  // namespace

bool degenerateSample(VerifyModel kind, bool useAffine, const std::vector<Correspondence>& all,
                      const std::vector<std::size_t>& sample, double separation) {
  for (std::size_t i = 0; i < sample.size(); ++i) {
    const Correspondence& a = all[sample[i]];
    if (useAffine) {
      if (!a.hasAffine) return true;
      // Orientation is tested for transfer models only; a fundamental matrix sample may hold a
      // reversing map.
      if (kind != VerifyModel::fundamental && !(a.a11 * a.a22 - a.a12 * a.a21 > 0)) return true;
    }
    for (std::size_t j = i + 1; j < sample.size(); ++j) {
      const Correspondence& b = all[sample[j]];
      // Points must be apart in both images; being close in one is enough to reject the pair, and
      // so is a NaN distance.
      if (!(std::hypot(a.x1 - b.x1, a.y1 - b.y1) >= separation) ||
          !(std::hypot(a.x2 - b.x2, a.y2 - b.y2) >= separation))
        return true;
    }
  }
  // Four points form four triples, and one collinear triple in either image rejects the sample.
  if (kind == VerifyModel::homography && !useAffine) {
    for (std::size_t i = 0; i < sample.size(); ++i)
      for (std::size_t j = i + 1; j < sample.size(); ++j)
        for (std::size_t k = j + 1; k < sample.size(); ++k) {
          const Correspondence &a = all[sample[i]], &b = all[sample[j]], &c = all[sample[k]];
          if (collinear(a.x1, a.y1, b.x1, b.y1, c.x1, c.y1) || collinear(a.x2, a.y2, b.x2, b.y2, c.x2, c.y2))
            return true;
        }
  }
  return false;
}

bool implausibleHomography(const GeometryModel& model, const std::vector<Correspondence>& all,
                           const std::vector<std::size_t>& sample) {
  const double(&h)[3][3] = model.m;
  for (std::size_t index : sample) {
    const Correspondence& c = all[index];
    const double w = h[2][0] * c.x1 + h[2][1] * c.y1 + h[2][2];
    // H and -H map points alike but give w opposite signs, so the model must arrive with the sign
    // that makes w positive at its sample points.
    if (!(w > 0)) return true;
    const double x = (h[0][0] * c.x1 + h[0][1] * c.y1 + h[0][2]) / w;
    const double y = (h[1][0] * c.x1 + h[1][1] * c.y1 + h[1][2]) / w;
    const double j00 = h[0][0] - x * h[2][0], j01 = h[0][1] - x * h[2][1];
    const double j10 = h[1][0] - y * h[2][0], j11 = h[1][1] - y * h[2][1];
    // The Jacobian is these four terms divided by w. Leaving the division out scales the
    // determinant by w * w, which is positive, so its sign stands.
    if (!(j00 * j11 - j01 * j10 > 0)) return true;
  }
  return false;
}

}  // namespace regdesc
