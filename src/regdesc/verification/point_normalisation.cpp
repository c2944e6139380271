// Similarity normalisation of point sets (Hartley's conditioning).
#include <regdesc/verification/point_normalisation.h>

#include <cmath>

namespace regdesc {

namespace {

// Conditions point correspondences for a linear solve and carries the solved matrix back to the
// original coordinates. normalisationOf derives a centre and scale per image, normalised applies
// that pair to one correspondence, and a denormalise function composes the solved matrix with the
// same pair. Transfers and fundamental matrices compose differently, so the function must match
// the kind of model solved. Nothing is kept between calls; the caller holds the pair.
const double sqrt_two = std::sqrt(2.0);

// The 3 x 3 matrix of a normalisation.
void matrixOf(const PointNormalisation& n, double t[3][3]) {
  t[0][0] = n.scale, t[0][1] = 0, t[0][2] = -n.scale * n.cx;
  t[1][0] = 0, t[1][1] = n.scale, t[1][2] = -n.scale * n.cy;
  t[2][0] = 0, t[2][1] = 0, t[2][2] = 1;
}

// out must not be a or b: it is written while both are still being read.
void multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
}

}  // namespace

bool normalisationOf(const std::vector<Correspondence>& all, const std::vector<std::size_t>& chosen,
                     const std::vector<double>& weights, PointNormalisation& first, PointNormalisation& second) {
  double total = 0, sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    // Weights go by position in chosen, not by correspondence index.
    const double w = weights.empty() ? 1.0 : weights[k];
    const Correspondence& c = all[chosen[k]];
    total += w;
    sx1 += w * c.x1, sy1 += w * c.y1, sx2 += w * c.x2, sy2 += w * c.y2;
  }
  // The negated test also refuses a NaN total; an empty chosen ends here too.
  if (!(total > 0)) return false;
  first.cx = sx1 / total, first.cy = sy1 / total;
  second.cx = sx2 / total, second.cy = sy2 / total;
  double d1 = 0, d2 = 0;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const double w = weights.empty() ? 1.0 : weights[k];
    const Correspondence& c = all[chosen[k]];
    const double dx1 = c.x1 - first.cx, dy1 = c.y1 - first.cy, dx2 = c.x2 - second.cx, dy2 = c.y2 - second.cy;
    d1 += w * std::sqrt(dx1 * dx1 + dy1 * dy1);
    d2 += w * std::sqrt(dx2 * dx2 + dy2 * dy2);
  }
  // The centres are already overwritten here, so after false the outputs are not usable.
  if (!(d1 > 0) || !(d2 > 0)) return false;
  // The mean distance is d1 / total: four unit weights at distance 2 give d1 = 8 and scale 0.707,
  // which puts the points at 1.414.
  first.scale = sqrt_two * total / d1;
  second.scale = sqrt_two * total / d2;
  return std::isfinite(first.scale) && std::isfinite(second.scale);
}

Correspondence normalised(const Correspondence& c, const PointNormalisation& first, const PointNormalisation& second) {
  Correspondence n = c;
  n.x1 = first.scale * (c.x1 - first.cx);
  n.y1 = first.scale * (c.y1 - first.cy);
  n.x2 = second.scale * (c.x2 - second.cx);
  n.y2 = second.scale * (c.y2 - second.cy);
  const double ratio = second.scale / first.scale;
  n.a11 = ratio * c.a11, n.a12 = ratio * c.a12, n.a21 = ratio * c.a21, n.a22 = ratio * c.a22;
  return n;
}

GeometryModel denormaliseTransfer(const GeometryModel& normalisedModel, const PointNormalisation& first,
                                  const PointNormalisation& second) {
  double t1[3][3], t2inverse[3][3], left[3][3];
  matrixOf(first, t1);
  // The inverse x'/s + cx in the same form: cx = 100, s = 0.5 gives centre -50 and scale 2, and 2
  // (x' + 50) = 2x' + 100.
  const PointNormalisation inverse{-second.cx * second.scale, -second.cy * second.scale, 1 / second.scale};
  matrixOf(inverse, t2inverse);
  multiply(t2inverse, normalisedModel.m, left);
  GeometryModel model;
  multiply(left, t1, model.m);
  return model;
}

GeometryModel denormaliseFundamental(const GeometryModel& normalisedModel, const PointNormalisation& first,
                                     const PointNormalisation& second) {
  double t1[3][3], t2[3][3], t2transpose[3][3], left[3][3];
  matrixOf(first, t1);
  matrixOf(second, t2);
  // Substituting x' = T x into x2'^T Fn x1' = 0 puts T2 on the left transposed, not inverted.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) t2transpose[r][c] = t2[c][r];
  multiply(t2transpose, normalisedModel.m, left);
  GeometryModel model;
  multiply(left, t1, model.m);
  return model;
}

}  // namespace regdesc
