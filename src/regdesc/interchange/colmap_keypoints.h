// Regions as COLMAP keypoints: a position and a 2 x 2 affine frame, the six float
// values of COLMAP's keypoints table. COLMAP puts the image's top-left corner at
// (0, 0), so the centre of pixel (column, row) is at (column + 0.5, row + 0.5); our
// files put it at (column, row).
//
// The frame F = [a11 a12; a21 a22] maps the unit circle onto the region's ellipse
// (points u with u^T E u = 1) and its first column points along the region's
// orientation: F = s M R(angle), with s and the determinant-1 shape matrix M of the
// ellipse (features/ellipse.h) and R(angle) the rotation by the angle in radians (0
// towards increasing column, pi/2 towards increasing row). So E = (F F^T)^-1, and a
// circle of radius r at angle t gives a11 = r cos t, a12 = -r sin t, a21 = r sin t,
// a22 = r cos t: COLMAP's own frame of a keypoint of scale r and orientation t.
#pragma once

#include <regdesc/features/region_file.h>

namespace regdesc {

// COLMAP's centre of the top-left pixel.
constexpr double colmap_pixel_centre = 0.5;

struct ColmapKeypoint {
  float x = 0, y = 0;  // COLMAP's position: ours plus colmap_pixel_centre
  float a11 = 1, a12 = 0, a21 = 0, a22 = 1;
};

// The keypoint of a region (centre and ellipse a, b, c as the common format stores it)
// at angle (radians; the angle slot's 10000, no orientation, counts as 0). Computed in
// double, stored as float. False when the ellipse is not positive definite or a value
// is not finite.
bool colmapKeypoint(const RegionEllipse& region, float angle, ColmapKeypoint& keypoint);

// The region and angle of a keypoint: E = (F F^T)^-1 and the angle of the rotation that
// remains when the ellipse's s M is taken out of F. False when F is singular, a
// reflection (negative determinant) or not finite.
bool colmapKeypointRegion(const ColmapKeypoint& keypoint, RegionEllipse& region, float& angle);

// COLMAP's similarity keypoint (position, scale, orientation in radians) as a frame.
ColmapKeypoint colmapSimilarityKeypoint(float x, float y, float scale, float orientation);

}  // namespace regdesc
