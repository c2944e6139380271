// The models the verification estimates, all as a 3 x 3 matrix acting on homogeneous
// (x, y, 1), and the residual of a correspondence under each: the transfer distance in
// image 2 for homographies and affine maps, the Sampson distance for fundamental
// matrices (pixels in both cases).
#pragma once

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
