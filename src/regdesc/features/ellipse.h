// Conversions between a region's ellipse E = [a b; b c] (the points u with
// u^T E u = 1 around the centre) and its scale and determinant-1 shape matrix.
#pragma once

namespace regdesc {

// Shape of a region: scale s (geometric mean of the semi-axes) and the shape matrix
// [m11 m12; m21 m22] of determinant 1 that maps the unit circle, scaled by s, onto
// the ellipse.
struct ScaleShape {
  double s = 1;
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1;
};

// s = |ac - b^2|^(-1/4); shape = |E|^(-1/2) / s, computed in double through the
// eigen-decomposition of the symmetric E (equal to its singular value decomposition
// up to signs). A degenerate ellipse (ac - b^2 = 0 or non-finite values) gives an
// infinite or non-finite s and the identity shape.
ScaleShape ellipseToScaleShape(double a, double b, double c);

// The ellipse (s^2 A^T A)^(-1) of a scale and shape matrix, in double. Writes a, b, c.
void scaleShapeToEllipse(double s, double m11, double m12, double m21, double m22, double& a,
                         double& b, double& c);

}  // namespace regdesc
