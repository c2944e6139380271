// Scale-normalised interest measures on the levels of a Gaussian scale space: the
// determinant of the Hessian, the multi-scale Harris measure, the difference of
// Gaussians and the Laplacian. Derivatives are central differences on a smoothed level;
// multiplying by powers of the level's blur makes values comparable across scales.
#pragma once

#include <regdesc/detectors/scale_space.h>

namespace regdesc {

// Harris's trace weight in det(mu) - k trace(mu)^2.
constexpr float harris_trace_weight = 0.04f;

// sigma^4 (Lxx Lyy - Lxy^2) of level L of blur sigma (octave pixels), into out (same
// size). The one-pixel frame, where a difference would leave the plane, is 0.
void hessianDeterminantMap(const ScalePlane& L, float sigma, ScalePlane& out);

// The Harris measure at differentiation level D (blur sigmaD) and integration scale
// sigmaI: mu = Gaussian(sigmaI) * (grad D grad D^T) with central-difference gradients
// (0 on the frame), and out = sigmaD^4 (det mu - k trace(mu)^2).
void harrisMap(const ScalePlane& D, float sigmaD, float sigmaI, ScalePlane& out);

// upper - lower, sample by sample.
void differenceMap(const ScalePlane& upper, const ScalePlane& lower, ScalePlane& out);

// sigma^2 (Lxx + Lyy) at (x, y), one pixel or more inside the plane.
float normalisedLaplacian(const ScalePlane& L, float sigma, int x, int y);

}  // namespace regdesc
