// Affine shape adaptation: iterates the second-moment matrix of a region's
// neighbourhood, warped by the current shape, until the warped neighbourhood looks
// isotropic. The result is the region's elliptical shape at its characteristic scale.
#pragma once

#include <regdesc/detectors/scale_space.h>

namespace regdesc {

// Shape adaptation stops when the second-moment matrix's eigenvalue ratio (smaller
// over larger) of the warped neighbourhood reaches this.
constexpr double affine_isotropy = 0.95;
// Iterations before a region that has not become isotropic is rejected.
constexpr int affine_max_iterations = 20;
// Largest ratio of the ellipse's axes; a more elongated region is rejected.
constexpr double affine_max_elongation = 10.0;

// A symmetric positive-definite 2 x 2 matrix of determinant 1: maps the unit circle,
// scaled by the characteristic scale, onto the region's ellipse.
struct AffineShape {
  double a11 = 1, a12 = 0, a22 = 1;  // a21 = a12
};

// Adapts the shape of the region centred on (x, y) (image pixels) with characteristic
// scale sigma (image pixels). Each iteration samples the neighbourhood in the current
// frame (the normalised patch, blurred to the differentiation scale in that frame) and
// measures its second-moment matrix with a Gaussian window of the integration scale;
// the adaptation ends when the matrix is isotropic. The centre and the scale stay those
// of the detection. False when the shape does not settle within the iterations, becomes
// too elongated, or the neighbourhood has no structure.
bool adaptAffineShape(const ScaleSpace& space, float x, float y, float sigma, AffineShape& shape);

}  // namespace regdesc
