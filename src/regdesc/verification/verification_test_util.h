// Synthetic scenes of known geometry for the verification tests: correspondences of a
// plane under a homography, of a turning camera, and of a general 3-D scene seen by two
// cameras, each with exact local affine maps, optional noise and a share of outliers.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <regdesc/verification/correspondence.h>
#include <regdesc/verification/geometry_model.h>

namespace regdesc {

constexpr double scene_width = 800, scene_height = 600;

// Maps (x, y) through h and writes the Jacobian there. False behind the camera.
inline bool mapWithJacobian(const double h[3][3], double x, double y, double& u, double& v, double jacobian[4]) {
  const double w = h[2][0] * x + h[2][1] * y + h[2][2];
  if (!(w > 0)) return false;
  u = (h[0][0] * x + h[0][1] * y + h[0][2]) / w;
  v = (h[1][0] * x + h[1][1] * y + h[1][2]) / w;
  jacobian[0] = (h[0][0] - u * h[2][0]) / w;
  jacobian[1] = (h[0][1] - u * h[2][1]) / w;
  jacobian[2] = (h[1][0] - v * h[2][0]) / w;
  jacobian[3] = (h[1][1] - v * h[2][1]) / w;
  return true;
}

struct SceneNoise {
  double point = 0;   // standard deviation of each coordinate in image 2, pixels
  double affine = 0;  // standard deviation added to each element of the affine map
};

// A random correspondence that agrees with no model.
inline Correspondence randomOutlier(std::mt19937_64& random) {
  std::uniform_real_distribution<double> x(0, scene_width), y(0, scene_height), angle(-3.14159, 3.14159),
      scale(0.5, 2.0);
  Correspondence c;
  c.x1 = x(random), c.y1 = y(random), c.x2 = x(random), c.y2 = y(random);
  const double t = angle(random), s = scale(random);
  c.a11 = s * std::cos(t), c.a12 = -s * std::sin(t), c.a21 = s * std::sin(t), c.a22 = s * std::cos(t);
  c.hasAffine = true;
  return c;
}

// Appends noise to c: Gaussian on the point in image 2 and on the affine map.
inline void addNoise(Correspondence& c, const SceneNoise& noise, std::mt19937_64& random) {
  if (noise.point > 0) {
    std::normal_distribution<double> d(0, noise.point);
    c.x2 += d(random), c.y2 += d(random);
  }
  if (noise.affine > 0) {
    std::normal_distribution<double> d(0, noise.affine);
    c.a11 += d(random), c.a12 += d(random), c.a21 += d(random), c.a22 += d(random);
  }
}

// count correspondences of which the share `outliers` (rounded down) are random; the
// inliers follow h and lie inside both images. Inliers and outliers are interleaved at
// random; isInlier says which is which. Order keys are random in [0, 1) with inliers
// slightly favoured (as a distance ratio is).
inline std::vector<Correspondence> homographyScene(const GeometryModel& h, std::size_t count, double outliers,
                                                   const SceneNoise& noise, std::uint64_t seed,
                                                   std::vector<bool>& isInlier) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> x(0, scene_width), y(0, scene_height), unit(0, 1);
  const std::size_t outlierCount = static_cast<std::size_t>(outliers * static_cast<double>(count));
  std::vector<Correspondence> result;
  isInlier.clear();
  std::size_t outliersMade = 0;
  while (result.size() < count) {
    if (unit(random) * static_cast<double>(count - result.size()) < static_cast<double>(outlierCount - outliersMade)) {
      Correspondence c = randomOutlier(random);
      c.order = unit(random);
      result.push_back(c);
      isInlier.push_back(false);
      ++outliersMade;
      continue;
    }
    Correspondence c;
    c.x1 = x(random), c.y1 = y(random);
    double jacobian[4];
    if (!mapWithJacobian(h.m, c.x1, c.y1, c.x2, c.y2, jacobian) || c.x2 < 0 || c.x2 > scene_width || c.y2 < 0 ||
        c.y2 > scene_height)
      continue;
    c.a11 = jacobian[0], c.a12 = jacobian[1], c.a21 = jacobian[2], c.a22 = jacobian[3];
    c.hasAffine = true;
    addNoise(c, noise, random);
    c.order = 0.8 * unit(random);
    result.push_back(c);
    isInlier.push_back(true);
  }
  return result;
}

// A plane seen from two views: perspective, moderate.
inline GeometryModel planeHomography() {
  GeometryModel h;
  const double m[3][3] = {{0.9, 0.12, 40}, {-0.08, 1.05, 20}, {1.5e-4, -1e-4, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) h.m[r][c] = m[r][c];
  return h;
}

// A camera turning about its centre by 10 degrees about a tilted axis: H = K R K^-1.
inline GeometryModel rotationHomography() {
  const double f = 700, cx = scene_width / 2, cy = scene_height / 2;
  const double angle = 10 * 3.14159265358979 / 180;
  double axis[3] = {0.3, 1, 0.2};
  const double norm = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
  for (double& a : axis) a /= norm;
  const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  const double r[3][3] = {
      {t * axis[0] * axis[0] + c, t * axis[0] * axis[1] - s * axis[2], t * axis[0] * axis[2] + s * axis[1]},
      {t * axis[0] * axis[1] + s * axis[2], t * axis[1] * axis[1] + c, t * axis[1] * axis[2] - s * axis[0]},
      {t * axis[0] * axis[2] - s * axis[1], t * axis[1] * axis[2] + s * axis[0], t * axis[2] * axis[2] + c}};
  const double k[3][3] = {{f, 0, cx}, {0, f, cy}, {0, 0, 1}};
  const double kInverse[3][3] = {{1 / f, 0, -cx / f}, {0, 1 / f, -cy / f}, {0, 0, 1}};
  double kr[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) kr[i][j] += k[i][l] * r[l][j];
  GeometryModel h;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      h.m[i][j] = 0;
      for (int l = 0; l < 3; ++l) h.m[i][j] += kr[i][l] * kInverse[l][j];
    }
  normaliseModel(VerifyModel::homography, h);
  return h;
}

// Two cameras K [I | 0] and K [R | t] looking at a cloud of points at depth 4..8, each on
// a small plane of random normal, which gives its local affine map. Writes the true
// fundamental matrix F = K^-T [t]x R K^-1.
inline std::vector<Correspondence> stereoScene(std::size_t count, double outliers, const SceneNoise& noise,
                                               std::uint64_t seed, std::vector<bool>& isInlier,
                                               GeometryModel& fundamental) {
  const double f = 700, cx = scene_width / 2, cy = scene_height / 2;
  const double yaw = 0.15, pitch = 0.05;
  const double r[3][3] = {{std::cos(yaw), 0, std::sin(yaw)}, {0, 1, 0}, {-std::sin(yaw), 0, std::cos(yaw)}};
  const double rp[3][3] = {{1, 0, 0}, {0, std::cos(pitch), -std::sin(pitch)}, {0, std::sin(pitch), std::cos(pitch)}};
  double rot[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) rot[i][j] += rp[i][l] * r[l][j];
  const double t[3] = {-1.0, 0.1, 0.2};
  // F = K^-T [t]x R K^-1.
  const double tx[3][3] = {{0, -t[2], t[1]}, {t[2], 0, -t[0]}, {-t[1], t[0], 0}};
  const double kInverse[3][3] = {{1 / f, 0, -cx / f}, {0, 1 / f, -cy / f}, {0, 0, 1}};
  double e[3][3] = {}, left[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) e[i][j] += tx[i][l] * rot[l][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int l = 0; l < 3; ++l) left[i][j] += kInverse[l][i] * e[l][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      fundamental.m[i][j] = 0;
      for (int l = 0; l < 3; ++l) fundamental.m[i][j] += left[i][l] * kInverse[l][j];
    }
  normaliseModel(VerifyModel::fundamental, fundamental);

  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> x(0, scene_width), y(0, scene_height), depth(4, 8), unit(0, 1),
      tilt(-0.6, 0.6);
  const std::size_t outlierCount = static_cast<std::size_t>(outliers * static_cast<double>(count));
  std::vector<Correspondence> result;
  isInlier.clear();
  std::size_t outliersMade = 0;
  while (result.size() < count) {
    if (unit(random) * static_cast<double>(count - result.size()) < static_cast<double>(outlierCount - outliersMade)) {
      Correspondence c = randomOutlier(random);
      c.order = unit(random);
      result.push_back(c);
      isInlier.push_back(false);
      ++outliersMade;
      continue;
    }
    // The point X = d K^-1 (x, y, 1) on the plane n . X = n . X0 (n facing camera 1).
    const double px = x(random), py = y(random), d = depth(random);
    const double X[3] = {d * (px - cx) / f, d * (py - cy) / f, d};
    double n[3] = {tilt(random), tilt(random), -1};
    const double plane = n[0] * X[0] + n[1] * X[1] + n[2] * X[2];
    // Plane-induced homography of camera 1 -> 2: K (R + t n^T / plane) K^-1 for n.X = plane.
    double a[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[i][j] = rot[i][j] + t[i] * n[j] / plane;
    const double k[3][3] = {{f, 0, cx}, {0, f, cy}, {0, 0, 1}};
    double ka[3][3] = {}, h[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 3; ++l) ka[i][j] += k[i][l] * a[l][j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int l = 0; l < 3; ++l) h[i][j] += ka[i][l] * kInverse[l][j];
    Correspondence c;
    c.x1 = px, c.y1 = py;
    double jacobian[4];
    if (h[2][2] < 0)
      for (auto& row : h)
        for (double& value : row) value = -value;
    if (!mapWithJacobian(h, px, py, c.x2, c.y2, jacobian) || c.x2 < 0 || c.x2 > scene_width || c.y2 < 0 ||
        c.y2 > scene_height)
      continue;
    c.a11 = jacobian[0], c.a12 = jacobian[1], c.a21 = jacobian[2], c.a22 = jacobian[3];
    c.hasAffine = true;
    addNoise(c, noise, random);
    c.order = 0.8 * unit(random);
    result.push_back(c);
    isInlier.push_back(true);
  }
  return result;
}

// Largest distance between the points of a grid over image 1 mapped by a and by b.
inline double largestTransferDifference(const GeometryModel& a, const GeometryModel& b) {
  double largest = 0;
  for (double y = 0; y <= scene_height; y += scene_height / 4)
    for (double x = 0; x <= scene_width; x += scene_width / 4) {
      const double wa = a.m[2][0] * x + a.m[2][1] * y + a.m[2][2];
      const double wb = b.m[2][0] * x + b.m[2][1] * y + b.m[2][2];
      const double ua = (a.m[0][0] * x + a.m[0][1] * y + a.m[0][2]) / wa;
      const double va = (a.m[1][0] * x + a.m[1][1] * y + a.m[1][2]) / wa;
      const double ub = (b.m[0][0] * x + b.m[0][1] * y + b.m[0][2]) / wb;
      const double vb = (b.m[1][0] * x + b.m[1][1] * y + b.m[1][2]) / wb;
      largest = std::fmax(largest, std::hypot(ua - ub, va - vb));
    }
  return largest;
}

}  // namespace regdesc
