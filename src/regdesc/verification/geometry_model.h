// The models the verification estimates, all as a 3 x 3 matrix acting on homogeneous
// (x, y, 1), and the residual of a correspondence under each: the transfer distance in
// image 2 for homographies and affine maps, the Sampson distance for fundamental
// matrices (pixels in both cases).
#pragma once

#include <cmath>
#include <limits>
#include <string>

#include <regdesc/verification/correspondence.h>

namespace regdesc {

enum class VerifyModel {
  homography,   // x2 ~ H x1: a plane, or a camera turning about its centre
  fundamental,  // x2^T F x1 = 0: any rigid scene
  affine,       // x2 = A x1 + t: a distant plane
};

// m[r][c], r and c from 0; scale is arbitrary except for the affine model, whose last row
// is (0, 0, 1).
struct GeometryModel {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// The squared transfer distance of c in image 2 under a homography or affine map;
// infinity when the point maps to or behind the line at infinity. Inline: the scoring runs
// it for every match of every sample.
inline double transferSquaredResidual(const GeometryModel& model, const Correspondence& c) {
  const double(&m)[3][3] = model.m;
  const double w = m[2][0] * c.x1 + m[2][1] * c.y1 + m[2][2];
  if (!(w > 0)) return std::numeric_limits<double>::infinity();
  const double inverse = 1 / w;
  const double dx = (m[0][0] * c.x1 + m[0][1] * c.y1 + m[0][2]) * inverse - c.x2;
  const double dy = (m[1][0] * c.x1 + m[1][1] * c.y1 + m[1][2]) * inverse - c.y2;
  const double squared = dx * dx + dy * dy;
  return squared <= std::numeric_limits<double>::max() ? squared : std::numeric_limits<double>::infinity();
}

// The squared Sampson distance of c under a fundamental matrix: (x2^T F x1)^2 over the
// squared norm of the constraint's gradient; infinity when that gradient vanishes.
inline double sampsonSquaredResidual(const GeometryModel& model, const Correspondence& c) {
  const double(&m)[3][3] = model.m;
  const double l0 = m[0][0] * c.x1 + m[0][1] * c.y1 + m[0][2];
  const double l1 = m[1][0] * c.x1 + m[1][1] * c.y1 + m[1][2];
  const double l2 = m[2][0] * c.x1 + m[2][1] * c.y1 + m[2][2];
  const double k0 = m[0][0] * c.x2 + m[1][0] * c.y2 + m[2][0];
  const double k1 = m[0][1] * c.x2 + m[1][1] * c.y2 + m[2][1];
  const double error = c.x2 * l0 + c.y2 * l1 + l2;
  const double gradient = l0 * l0 + l1 * l1 + k0 * k0 + k1 * k1;
  if (!(gradient > 0)) return std::numeric_limits<double>::infinity();
  const double squared = error * error / gradient;
  return squared <= std::numeric_limits<double>::max() ? squared : std::numeric_limits<double>::infinity();
}

// The residual of c under model, in pixels. A homography that sends the point to or
// behind the line at infinity gives infinity.
double modelResidual(VerifyModel kind, const GeometryModel& model, const Correspondence& c);
// Its square (cheaper: the scoring compares it with the squared threshold first).
double modelSquaredResidual(VerifyModel kind, const GeometryModel& model, const Correspondence& c);

// The model rescaled: homographies to h22 = 1 (largest element magnitude 1 and h22 >= 0
// when h22 is nearly zero), fundamental matrices to largest element magnitude 1; affine
// models are left as they are. False when it is zero or not finite.
bool normaliseModel(VerifyModel kind, GeometryModel& model);

// Three lines of three numbers in default general formatting (6 significant digits),
// separated by spaces: the model file's text.
std::string formatModel(const GeometryModel& model);

}  // namespace regdesc
