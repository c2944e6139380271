// Exact overlap of two ellipses. Both are carried into the frame where the first is
// the unit circle (an affine map, which keeps ratios of areas). There the boundary of
// each ellipse is p(t) = centre + K (cos t, sin t), and the area enclosed by a piece of
// boundary from t0 to t1 is, by Green's theorem,
//   1/2 integral (x dy - y dx) = 1/2 [centre x K (u(t1) - u(t0))] + 1/2 det K (t1 - t0),
// exactly. The intersection is bounded by the arcs of each ellipse that lie inside the
// other; their ends are the roots of a trigonometric polynomial of degree 2.
#include <regdesc/evaluation/ellipse_overlap.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace regdesc {

namespace {

constexpr double two_pi = 2 * std::numbers::pi;
// Root isolation starts from this many equal pieces of the circle.
constexpr int initial_pieces = 32;
// Pieces narrower than this are not split further: near a tangency the two curves
// cross (or touch) within it, and its midpoint becomes an arc end. Extra arc ends are
// harmless (each arc is classified by its midpoint); the area they misplace is
// bounded by the gap between two tangent curves over 1e-9 radians.
constexpr double min_piece_half_width = 1e-9;
// At most this many pieces are examined per curve; the rest become arc ends.
constexpr int max_pieces = 4096;
// A simple root is refined by Newton steps kept inside its bracket (bisection when a
// step would leave it) until a step or the bracket is below root_tolerance radians.
constexpr int max_root_steps = 100;
constexpr double root_tolerance = 1e-14;
// Two curves whose difference polynomial is below this share of its scale coincide.
constexpr double coincident_relative_size = 1e-12;
// Rounding slack of the root-exclusion test, as a share of the polynomial's scale.
constexpr double exclusion_slack = 1e-14;

struct Vec2 {
  double x, y;
};
double cross(Vec2 p, Vec2 q) { return p.x * q.y - p.y * q.x; }

// Upper-triangular 2 x 2 matrix [u11 u12; 0 u22].
struct Upper {
  double u11, u12, u22;
};

// Cholesky factor R of a symmetric positive definite [a b; b c]: [a b; b c] = R^T R.
bool cholesky(double a, double b, double c, Upper& r) {
  if (!(a > 0)) return false;
  r.u11 = std::sqrt(a);
  r.u12 = b / r.u11;
  const double rest = c - r.u12 * r.u12;
  if (!(rest > 0)) return false;
  r.u22 = std::sqrt(rest);
  return true;
}

Upper inverse(const Upper& r) { return {1 / r.u11, -r.u12 / (r.u11 * r.u22), 1 / r.u22}; }

// f(t) = k0 + k1 cos t + k2 sin t + k3 cos 2t + k4 sin 2t.
struct TrigQuadratic {
  double k0, k1, k2, k3, k4;

  // cos 2t and sin 2t come from cos t and sin t: one pair of trigonometric calls
  // per evaluation.
  double value(double t) const { return valueAt(std::cos(t), std::sin(t)); }
  double valueAt(double c, double s) const {
    return k0 + k1 * c + k2 * s + k3 * (c * c - s * s) + k4 * (2 * s * c);
  }
  void valueAndSlope(double t, double& f, double& df) const {
    valueAndSlopeAt(std::cos(t), std::sin(t), f, df);
  }
  void valueAndSlopeAt(double c, double s, double& f, double& df) const {
    const double c2 = c * c - s * s, s2 = 2 * s * c;
    f = k0 + k1 * c + k2 * s + k3 * c2 + k4 * s2;
    df = -k1 * s + k2 * c - 2 * k3 * s2 + 2 * k4 * c2;
  }
  // A bound on |f''| over the whole circle.
  double curvatureBound() const { return std::hypot(k1, k2) + 4 * std::hypot(k3, k4); }
  double scale() const {
    return std::fabs(k0) + std::fabs(k1) + std::fabs(k2) + std::fabs(k3) + std::fabs(k4);
  }
};

// (q + K u)^T G (q + K u) - 1 on u = (cos t, sin t), for symmetric G = [g11 g12; g12 g22]
// and K = [k11 k12; k21 k22].
TrigQuadratic quadraticOnCircle(Vec2 q, double k11, double k12, double k21, double k22, double g11,
                                double g12, double g22) {
  // S = K^T G K and r = K^T G q.
  const double gk11 = g11 * k11 + g12 * k21, gk12 = g11 * k12 + g12 * k22;
  const double gk21 = g12 * k11 + g22 * k21, gk22 = g12 * k12 + g22 * k22;
  const double s11 = k11 * gk11 + k21 * gk21;
  const double s12 = k11 * gk12 + k21 * gk22;
  const double s22 = k12 * gk12 + k22 * gk22;
  const double gq1 = g11 * q.x + g12 * q.y, gq2 = g12 * q.x + g22 * q.y;
  const double r1 = k11 * gq1 + k21 * gq2, r2 = k12 * gq1 + k22 * gq2;
  const double qgq = q.x * gq1 + q.y * gq2;
  return {qgq - 1 + (s11 + s22) / 2, 2 * r1, 2 * r2, (s11 - s22) / 2, s12};
}

// Cosines and sines of the ends and midpoints of the initial pieces, j pi / 32 for
// j = 0 .. 63, computed once: the first level of every search needs no trigonometry.
struct PieceAngles {
  double cosine[2 * initial_pieces], sine[2 * initial_pieces];
  PieceAngles() {
    for (int j = 0; j < 2 * initial_pieces; ++j) {
      const double t = j * (std::numbers::pi / initial_pieces);
      cosine[j] = std::cos(t);
      sine[j] = std::sin(t);
    }
  }
};
const PieceAngles& pieceAngles() {
  static const PieceAngles angles;
  return angles;
}

class RootFinder {
 public:
  explicit RootFinder(const TrigQuadratic& f)
      : f_(f), curvature_(f.curvatureBound()), slack_(exclusion_slack * f.scale()) {}

  // Sorted angles in [0, 2 pi) that include every root of f. "Negative" (inside) and
  // "not negative" are the two signs, so a value of exactly 0 still has a side.
  std::vector<double> arcEnds() {
    // Neighbouring pieces share the value at their common end, and the last piece
    // ends on the value at 0 (f is periodic): every change of the sign of f around
    // the circle then lies in exactly one piece, and none is lost to rounding.
    const PieceAngles& table = pieceAngles();
    const double step = two_pi / initial_pieces;
    const double f0 = f_.valueAt(table.cosine[0], table.sine[0]);
    double fa = f0;
    for (int k = 0; k < initial_pieces; ++k) {
      const bool last = k + 1 == initial_pieces;
      const double a = k * step, b = last ? two_pi : (k + 1) * step;
      const double fb = last ? f0 : f_.valueAt(table.cosine[2 * k + 2], table.sine[2 * k + 2]);
      double fm = 0, dm = 0;
      f_.valueAndSlopeAt(table.cosine[2 * k + 1], table.sine[2 * k + 1], fm, dm);
      search(a, b, fa, fb, fm, dm);
      fa = fb;
    }
    for (double& t : ends_)
      if (t >= two_pi) t -= two_pi;
    std::sort(ends_.begin(), ends_.end());
    return ends_;
  }

 private:
  // The piece [a, b] with the values at its ends and the value and slope at its middle.
  void search(double a, double b, double fa, double fb, double fm, double dm) {
    const double m = (a + b) / 2, half = (b - a) / 2;
    if (++pieces_ > max_pieces) {
      ends_.push_back(m);
      return;
    }
    // Taylor at m: |f(t) - f(m) - f'(m)(t - m)| <= curvature (t - m)^2 / 2.
    if (std::fabs(fm) > std::fabs(dm) * half + curvature_ * half * half / 2 + slack_) return;
    // f' keeps its sign on the piece: at most one root, there when the ends differ.
    if (std::fabs(dm) > curvature_ * half + slack_) {
      if ((fa < 0) != (fb < 0)) ends_.push_back(refineRoot(a, b, fa, m, fm, dm));
      return;
    }
    if (half < min_piece_half_width) {
      ends_.push_back(m);
      return;
    }
    searchHalf(a, m, fa, fm);
    searchHalf(m, b, fm, fb);
  }

  void searchHalf(double a, double b, double fa, double fb) {
    double fm = 0, dm = 0;
    f_.valueAndSlope((a + b) / 2, fm, dm);
    search(a, b, fa, fb, fm, dm);
  }

  // The root in [lo, hi], where f changes sign once and is monotone, from the point x
  // with value fx and slope dx.
  double refineRoot(double lo, double hi, double flo, double x, double fx, double dx) const {
    for (int k = 0; k < max_root_steps; ++k) {
      if ((fx < 0) == (flo < 0)) {
        lo = x;
      } else {
        hi = x;
      }
      double next = x - fx / dx;
      if (!(next > lo && next < hi)) next = (lo + hi) / 2;  // also for a zero slope
      if (std::fabs(next - x) <= root_tolerance || hi - lo <= root_tolerance) return next;
      x = next;
      f_.valueAndSlope(x, fx, dx);
    }
    return x;
  }

  TrigQuadratic f_;
  double curvature_, slack_;
  std::vector<double> ends_;
  int pieces_ = 0;
};

// Sum over the arcs of a boundary p(t) = centre + K u(t) on which f < 0 (inside the
// other ellipse) of the Green integral 1/2 (centre x K (u(t1) - u(t0)) + det K (t1 - t0)).
double insideArcArea(const TrigQuadratic& f, Vec2 centre, double k11, double k12, double k21,
                     double k22) {
  std::vector<double> ends = RootFinder(f).arcEnds();
  if (ends.empty()) ends.push_back(0);
  const double detK = k11 * k22 - k12 * k21;
  double area = 0;
  for (std::size_t k = 0; k < ends.size(); ++k) {
    const double t0 = ends[k];
    const double t1 = (k + 1 < ends.size()) ? ends[k + 1] : ends[0] + two_pi;
    if (!(t1 > t0)) continue;
    if (!(f.value((t0 + t1) / 2) < 0)) continue;
    const double du = std::cos(t1) - std::cos(t0), dv = std::sin(t1) - std::sin(t0);
    const Vec2 chord{k11 * du + k12 * dv, k21 * du + k22 * dv};
    area += (cross(centre, chord) + detK * (t1 - t0)) / 2;
  }
  return area;
}

// Area of the intersection of the unit circle and the ellipse (u - d)^T M (u - d) <= 1
// whose boundary is d + N u(t), N = [n11 n12; 0 n22].
double exactIntersection(Vec2 d, double m11, double m12, double m22, const Upper& n) {
  // The second ellipse seen from the unit circle, and the unit circle from it.
  const TrigQuadratic circleInSecond = quadraticOnCircle({-d.x, -d.y}, 1, 0, 0, 1, m11, m12, m22);
  // The same ellipse twice: their difference vanishes (up to rounding) everywhere.
  const double size =
      1 + std::fabs(m11) + std::fabs(m12) + std::fabs(m22) + d.x * d.x * m11 + d.y * d.y * m22;
  if (circleInSecond.scale() <= coincident_relative_size * size) return std::numbers::pi;
  const TrigQuadratic secondInCircle = quadraticOnCircle(d, n.u11, n.u12, 0, n.u22, 1, 0, 1);
  return insideArcArea(circleInSecond, {0, 0}, 1, 0, 0, 1) +
         insideArcArea(secondInCircle, d, n.u11, n.u12, 0, n.u22);
}

}  // namespace

EllipseRegion scaledEllipse(const EllipseRegion& region, double factor) {
  EllipseRegion scaled = region;
  const double inverseSquare = 1 / (factor * factor);
  scaled.a *= inverseSquare;
  scaled.b *= inverseSquare;
  scaled.c *= inverseSquare;
  return scaled;
}

EllipseOverlap ellipseOverlap(const EllipseRegion& first, const EllipseRegion& second) {
  EllipseOverlap result;
  Upper r;
  if (!isProperEllipse(first) || !isProperEllipse(second) ||
      !cholesky(first.a, first.b, first.c, r))
    return result;
  // u = R (p - first centre) makes the first ellipse the unit circle; a square pixel
  // becomes det R units.
  const Upper t = inverse(r);
  const double pixelsPerUnit = t.u11 * t.u22;
  const double firstArea = std::numbers::pi;
  // The second ellipse there: (u - d)^T M (u - d) <= 1 with M = T^T E2 T, T = R^-1.
  const double ex = second.x - first.x, ey = second.y - first.y;
  const Vec2 d{r.u11 * ex + r.u12 * ey, r.u22 * ey};
  const double e11 = second.a, e12 = second.b, e22 = second.c;
  // E2 T, then T^T (E2 T); T = [t11 t12; 0 t22].
  const double et11 = e11 * t.u11, et12 = e11 * t.u12 + e12 * t.u22;
  const double et22 = e12 * t.u12 + e22 * t.u22;
  const double m11 = t.u11 * et11, m12 = t.u11 * et12, m22 = t.u12 * et12 + t.u22 * et22;
  Upper s;
  if (!cholesky(m11, m12, m22, s)) return result;
  // Boundary of the second ellipse: d + N u(t), N = S^-1 with M = S^T S.
  const Upper n = inverse(s);
  const double secondArea = std::numbers::pi * n.u11 * n.u22;

  // Quick answers from the circles around and inside the second ellipse (radii its
  // largest and smallest semi-axes): apart, or one inside the other.
  const double mean = (m11 + m22) / 2, spread = std::hypot((m11 - m22) / 2, m12);
  const double largestSemiAxis = 1 / std::sqrt(mean - spread);
  const double smallestSemiAxis = 1 / std::sqrt(mean + spread);
  const double distance = std::hypot(d.x, d.y);
  double intersection;
  if (distance >= 1 + largestSemiAxis) {
    intersection = 0;
  } else if (distance + largestSemiAxis <= 1) {
    intersection = secondArea;
  } else if (distance + 1 <= smallestSemiAxis) {
    intersection = firstArea;
  } else {
    intersection = exactIntersection(d, m11, m12, m22, n);
  }
  intersection = std::clamp(intersection, 0.0, std::min(firstArea, secondArea));
  const double unionArea = firstArea + secondArea - intersection;
  result.intersection = intersection * pixelsPerUnit;
  result.unionArea = unionArea * pixelsPerUnit;
  result.error = std::clamp(1 - intersection / unionArea, 0.0, 1.0);
  return result;
}

double normalisedOverlapError(const EllipseRegion& first, const EllipseRegion& second,
                              double normalisedRadius) {
  if (!isProperEllipse(first) || !isProperEllipse(second)) return 1;
  if (!(normalisedRadius > 0)) return ellipseOverlap(first, second).error;
  const double factor = normalisedRadius / ellipseRadius(first);
  return ellipseOverlap(scaledEllipse(first, factor), scaledEllipse(second, factor)).error;
}

}  // namespace regdesc
