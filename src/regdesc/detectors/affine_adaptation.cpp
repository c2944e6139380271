// Iterative affine shape adaptation on a warped, Gaussian-weighted patch.
#include <regdesc/detectors/affine_adaptation.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace regdesc {

namespace {

// The patch: (2 patch_half + 1)^2 samples spaced patch_spacing characteristic scales
// apart, so that it reaches patch_half * patch_spacing = 3 scales from the centre.
constexpr int patch_half = 8;
constexpr int patch_side = 2 * patch_half + 1;
constexpr double patch_spacing = 3.0 / patch_half;
// Integration scale (the window) and differentiation scale (the blur under the
// differences), in characteristic scales. A differentiation scale well below the
// window keeps the gradients of the structure the window integrates: 0.4 found more
// regions again than 0.75 under rotation, zoom and perspective alike (by 2 to 6
// points of repeatability on the example photographs, with more regions kept). A
// window a little wider than the characteristic scale repeated about a point more
// regions than 1.0 under rotation, zoom and perspective alike, with the same count
// and cost (1.2, 1.4 and 1.5 repeated fewer than 1.3); the patch still reaches 2.3
// standard deviations of the window.
constexpr double integration_scale = 1.3;
constexpr double differentiation_scale = 0.4;
// The residual blur of the patch reaches this many standard deviations.
constexpr double blur_reach = 3.0;
// Residual blur below this (patch samples) is left out.
constexpr double min_residual_blur = 0.25;
constexpr int max_blur_margin =
    static_cast<int>(blur_reach * differentiation_scale / patch_spacing) + 1;
constexpr int max_sampled_side = patch_side + 2 * max_blur_margin;

// Gaussian window of the integration scale over the patch's interior samples.
const std::array<float, patch_side * patch_side>& windowWeights() {
  static const std::array<float, patch_side* patch_side> weights = [] {
    std::array<float, patch_side * patch_side> w{};
    const double s = integration_scale / patch_spacing;
    for (int r = 0; r < patch_side; ++r)
      for (int c = 0; c < patch_side; ++c) {
        const double u = c - patch_half, v = r - patch_half;
        w[r * patch_side + c] = static_cast<float>(std::exp(-(u * u + v * v) / (2 * s * s)));
      }
    return w;
  }();
  return weights;
}

// Eigen-decomposition of the symmetric [a b; b c]: eigenvalues l1 >= l2 and the unit
// eigenvector (ex, ey) of l1.
struct SymmetricEigen {
  double l1, l2, ex, ey;
};

SymmetricEigen eigenSymmetric(double a, double b, double c) {
  const double half = 0.5 * (a + c);
  const double d = std::sqrt(0.25 * (a - c) * (a - c) + b * b);
  SymmetricEigen e;
  e.l1 = half + d;
  e.l2 = half - d;
  if (d == 0) {
    e.ex = 1;
    e.ey = 0;
  } else if (a >= c) {
    const double x = e.l1 - c, n = std::hypot(x, b);
    e.ex = x / n;
    e.ey = b / n;
  } else {
    const double y = e.l1 - a, n = std::hypot(b, y);
    e.ex = b / n;
    e.ey = y / n;
  }
  return e;
}

// f(M) of a symmetric matrix through its eigen-decomposition: f applied to both
// eigenvalues. Returns [r11 r12; r12 r22].
template <class F>
void symmetricFunction(double a, double b, double c, F f, double& r11, double& r12, double& r22) {
  const SymmetricEigen e = eigenSymmetric(a, b, c);
  const double f1 = f(e.l1), f2 = f(e.l2);
  // M = f1 v1 v1^T + f2 v2 v2^T with v2 = (-ey, ex).
  r11 = f1 * e.ex * e.ex + f2 * e.ey * e.ey;
  r12 = (f1 - f2) * e.ex * e.ey;
  r22 = f1 * e.ey * e.ey + f2 * e.ex * e.ex;
}

// A level of the scale space and its blur in image pixels.
struct LevelChoice {
  const ScaleOctave* octave;
  const ScalePlane* plane;
};

// The level of largest blur not above `blur` image pixels (the finest level when all
// are blurrier); of two levels of equal blur, the coarser octave's.
LevelChoice chooseLevel(const ScaleSpace& space, double blur) {
  LevelChoice best{&space.octaves[0], &space.octaves[0].levels[0]};
  double bestBlur = 0;
  for (const ScaleOctave& octave : space.octaves)
    for (std::size_t i = 0; i < octave.levels.size(); ++i) {
      const double b = static_cast<double>(levelSigma(static_cast<int>(i))) * octave.step;
      if (b <= blur && b >= bestBlur) {
        bestBlur = b;
        best = {&octave, &octave.levels[i]};
      }
    }
  return best;
}

// Bilinear sample of a plane at (x, y) in its pixels, clamped to the plane.
float sampleBilinear(const ScalePlane& p, double x, double y) {
  const double cx = std::clamp(x, 0.0, static_cast<double>(p.width - 1));
  const double cy = std::clamp(y, 0.0, static_cast<double>(p.height - 1));
  const int ix = std::min(static_cast<int>(cx), p.width - 2 < 0 ? 0 : p.width - 2);
  const int iy = std::min(static_cast<int>(cy), p.height - 2 < 0 ? 0 : p.height - 2);
  const float fx = static_cast<float>(cx - ix), fy = static_cast<float>(cy - iy);
  const int jx = std::min(ix + 1, p.width - 1), jy = std::min(iy + 1, p.height - 1);
  const float top = p.at(ix, iy) + fx * (p.at(jx, iy) - p.at(ix, iy));
  const float bottom = p.at(ix, jy) + fx * (p.at(jx, jy) - p.at(ix, jy));
  return top + fy * (bottom - top);
}

// A Gaussian over -margin .. margin, margin <= max_blur_margin.
using BlurKernel = std::array<float, 2 * max_blur_margin + 1>;

// Correlates `count` samples of `line` (stride apart) with the kernel reaching `margin`
// samples; out (outStride apart) receives the count - 2 margin central results.
void smoothLine(const float* line, int stride, int count, const BlurKernel& kernel, int margin,
                float* out, int outStride) {
  for (int i = margin; i < count - margin; ++i) {
    float sum = 0;
    for (int k = -margin; k <= margin; ++k) sum += kernel[k + margin] * line[(i + k) * stride];
    out[(i - margin) * outStride] = sum;
  }
}

// The normalised Gaussian of standard deviation t over -margin .. margin.
BlurKernel gaussianKernel(double t, int margin) {
  BlurKernel k{};
  double total = 0;
  for (int i = -margin; i <= margin; ++i) total += std::exp(-(i * i) / (2 * t * t));
  // Normalised to 1 so that the blur keeps grey levels.
  for (int i = -margin; i <= margin; ++i)
    k[i + margin] = static_cast<float>(std::exp(-(i * i) / (2 * t * t)) / total);
  return k;
}

// The patch of a region in its current frame: (patch_side)^2 samples along U's
// eigenvectors, smoothed to the differentiation scale in the normalised frame.
struct Frame {
  SymmetricEigen u;           // of U
  double stretch1, stretch2;  // image pixels per patch sample along e1 and e2
};

void normalisedPatch(const ScaleSpace& space, double x, double y, double sigma, const Frame& f,
                     float* patch) {
  std::array<float, max_sampled_side * max_sampled_side> sampled;
  std::array<float, max_sampled_side * patch_side> halfway;
  // Sample the level whose blur fits the differentiation scale along the shorter axis,
  // then add, along each patch axis, the blur still missing there: the differentiation
  // scale less the level's blur seen through the frame (in patch samples).
  const LevelChoice level = chooseLevel(space, differentiation_scale * sigma * f.u.l2);
  const double levelBlur =
      static_cast<double>(levelSigma(static_cast<int>(level.plane - level.octave->levels.data()))) *
      level.octave->step;
  const double dPatch = differentiation_scale / patch_spacing;
  const double r1 = dPatch * dPatch - (levelBlur / f.stretch1) * (levelBlur / f.stretch1);
  const double r2 = dPatch * dPatch - (levelBlur / f.stretch2) * (levelBlur / f.stretch2);
  const double t1 = r1 > 0 ? std::sqrt(r1) : 0, t2 = r2 > 0 ? std::sqrt(r2) : 0;
  auto marginFor = [](double t) {
    return t >= min_residual_blur
               ? std::min(max_blur_margin, static_cast<int>(std::ceil(blur_reach * t)))
               : 0;
  };
  const int m1 = marginFor(t1), m2 = marginFor(t2);
  const int w1 = patch_side + 2 * m1, w2 = patch_side + 2 * m2;

  const double toOctave = 1.0 / level.octave->step;
  const double ax = f.stretch1 * f.u.ex * toOctave, ay = f.stretch1 * f.u.ey * toOctave;
  const double bx = -f.stretch2 * f.u.ey * toOctave, by = f.stretch2 * f.u.ex * toOctave;
  const double ox = x * toOctave, oy = y * toOctave;
  for (int r = 0; r < w2; ++r) {
    const double v = r - patch_half - m2;
    for (int c = 0; c < w1; ++c) {
      const double u = c - patch_half - m1;
      sampled[r * w1 + c] =
          sampleBilinear(*level.plane, ox + ax * u + bx * v, oy + ay * u + by * v);
    }
  }
  // Along the rows (axis 1), then down the columns (axis 2).
  if (m1 > 0) {
    const BlurKernel k1 = gaussianKernel(t1, m1);
    for (int r = 0; r < w2; ++r)
      smoothLine(sampled.data() + r * w1, 1, w1, k1, m1, halfway.data() + r * patch_side, 1);
  } else {
    for (int r = 0; r < w2; ++r)
      std::copy_n(sampled.data() + r * w1, patch_side, halfway.data() + r * patch_side);
  }
  if (m2 > 0) {
    const BlurKernel k2 = gaussianKernel(t2, m2);
    for (int c = 0; c < patch_side; ++c)
      smoothLine(halfway.data() + c, patch_side, w2, k2, m2, patch + c, patch_side);
  } else {
    std::copy_n(halfway.data(), patch_side * patch_side, patch);
  }
}

// Gradient products of the patch's central differences (0 on the patch's frame).
struct GradientProducts {
  std::array<float, patch_side * patch_side> xx{}, xy{}, yy{};
};

void gradientProducts(const float* patch, GradientProducts& g) {
  for (int r = 1; r < patch_side - 1; ++r) {
    const float* row = patch + r * patch_side;
    for (int c = 1; c < patch_side - 1; ++c) {
      const float gx = 0.5f * (row[c + 1] - row[c - 1]);
      const float gy = 0.5f * (row[c + patch_side] - row[c - patch_side]);
      g.xx[r * patch_side + c] = gx * gx;
      g.xy[r * patch_side + c] = gx * gy;
      g.yy[r * patch_side + c] = gy * gy;
    }
  }
}

// Second-moment matrix: the gradient products under the integration window.
void secondMoment(const GradientProducts& g, double& mxx, double& mxy, double& myy) {
  const std::array<float, patch_side* patch_side>& weights = windowWeights();
  mxx = mxy = myy = 0;
  for (int i = 0; i < patch_side * patch_side; ++i) {
    mxx += weights[i] * g.xx[i];
    mxy += weights[i] * g.xy[i];
    myy += weights[i] * g.yy[i];
  }
}

}  // namespace

bool adaptAffineShape(const ScaleSpace& space, float x, float y, float sigma, AffineShape& shape) {
  if (space.octaves.empty() || !(sigma > 0)) return false;
  std::array<float, patch_side * patch_side> patch;
  GradientProducts products;
  // The current frame U, symmetric with determinant 1.
  double u11 = 1, u12 = 0, u22 = 1;
  for (int iteration = 0; iteration < affine_max_iterations; ++iteration) {
    Frame f;
    f.u = eigenSymmetric(u11, u12, u22);
    f.stretch1 = sigma * patch_spacing * f.u.l1;
    f.stretch2 = sigma * patch_spacing * f.u.l2;
    normalisedPatch(space, x, y, sigma, f, patch.data());
    gradientProducts(patch.data(), products);
    // The second-moment matrix in the patch's axes, turned back to the frame's axes:
    // mu = Q mu' Q^T with Q = [e1 e2].
    double pxx, pxy, pyy;
    secondMoment(products, pxx, pxy, pyy);
    const double ex = f.u.ex, ey = f.u.ey;
    const double mxx = ex * ex * pxx - 2 * ex * ey * pxy + ey * ey * pyy;
    const double mxy = ex * ey * (pxx - pyy) + (ex * ex - ey * ey) * pxy;
    const double myy = ey * ey * pxx + 2 * ex * ey * pxy + ex * ex * pyy;
    const SymmetricEigen me = eigenSymmetric(mxx, mxy, myy);
    if (!(me.l2 > 0)) return false;
    if (me.l2 / me.l1 >= affine_isotropy) {
      shape = {u11, u12, u22};
      return true;
    }
    // U <- U mu^(-1/2), mu scaled to determinant 1; then the symmetric frame of the same
    // ellipse, (U U^T)^(1/2), again of determinant 1.
    const double detRoot = std::sqrt(me.l1 * me.l2);
    double n11, n12, n22;
    symmetricFunction(
        mxx / detRoot, mxy / detRoot, myy / detRoot, [](double l) { return 1.0 / std::sqrt(l); },
        n11, n12, n22);
    const double p11 = u11 * n11 + u12 * n12, p12 = u11 * n12 + u12 * n22;
    const double p21 = u12 * n11 + u22 * n12, p22 = u12 * n12 + u22 * n22;
    const double q11 = p11 * p11 + p12 * p12, q12 = p11 * p21 + p12 * p22,
                 q22 = p21 * p21 + p22 * p22;
    symmetricFunction(
        q11, q12, q22, [](double l) { return std::sqrt(l); }, u11, u12, u22);
    const double det = u11 * u22 - u12 * u12;
    if (!(det > 0)) return false;
    const double scale = 1.0 / std::sqrt(det);
    u11 *= scale;
    u12 *= scale;
    u22 *= scale;
    const SymmetricEigen ne = eigenSymmetric(u11, u12, u22);
    if (!(ne.l2 > 0) || ne.l1 / ne.l2 > affine_max_elongation) return false;
  }
  return false;
}

}  // namespace regdesc
