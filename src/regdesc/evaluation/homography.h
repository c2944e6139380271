// A plane-to-plane homography between two images and the affine approximation of it
// that carries an elliptical region across: the region's centre is mapped exactly and
// its shape through the Jacobian of the homography at the centre.
#pragma once

#include <string>

#include <regdesc/evaluation/region_set.h>

namespace regdesc {

// 3 x 3 matrix acting on homogeneous (x, y, 1) with x = column, y = row:
//   x' = (h00 x + h01 y + h02) / w,  y' = (h10 x + h11 y + h12) / w,
//   w = h20 x + h21 y + h22,  with hrc = h[r][c].
struct Homography {
  double h[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

// Reads nine numbers, row by row (any white space between them). False with a
// one-line message when the file cannot be read, holds fewer than nine numbers, more
// than nine, a non-finite one, or a singular matrix.
bool readHomographyFile(const char* path, Homography& homography, std::string& error);
bool parseHomography(const std::string& text, const char* name, Homography& homography,
                     std::string& error);

// The inverse, scaled so that its largest element has magnitude 1. False when the
// matrix is singular (determinant zero relative to its elements) or not finite.
bool invertHomography(const Homography& homography, Homography& inverse);

// Maps a point. False when it lands on or behind the line at infinity (the
// homogeneous weight is not positive) or the result is not finite.
bool mapPoint(const Homography& homography, double x, double y, double& mappedX, double& mappedY);

// Maps an ellipse through the affine approximation of the homography at its centre:
// with J the Jacobian there, the mapped matrix is J^-T E J^-1 around the mapped centre.
// False when the centre does not map to a finite point in front of the camera, the
// Jacobian is singular or not finite, or the mapped ellipse is not proper.
bool mapEllipse(const Homography& homography, const EllipseRegion& region, EllipseRegion& mapped);

}  // namespace regdesc
