// Eigen computations on 2 x 2 matrices in single precision: eigenvalues of a general
// matrix (the contour segment descriptors) and the unit-determinant inverse square root
// of a symmetric one.
#pragma once

namespace regdesc {

// Eigenvalues of [a b; c d]: l1 = (tr + r) / 2 and l2 = (tr - r) / 2 with
// r = sqrt(tr^2 - 4 det). Complex eigenvalues give the marker values l1 = 1, l2 = 100.
void getEigen(float a, float b, float c, float d, float& l1, float& l2);

// Replaces the symmetric matrix [a b; b c] by R diag(l1, l2) R^T, where R = [ct -st; st ct]
// holds its eigenvectors and l1, l2 are the inverse square roots of its eigenvalues
// scaled to l1 l2 = 1 (3 and 0.33 when l1 / l2 < 0.1). angle = atan2(ct, -st) in
// radians. A multiple of the identity only sets angle = 0; a matrix that is not positive
// semi-definite writes two diagnostic lines and keeps a, b, c, l1 and l2.
void invSqrRoot(float& a, float& b, float& c, float& l1, float& l2, float& angle);

}  // namespace regdesc
