// Gradient images: central differences of a float grey image and their conversion
// into gradient magnitude and orientation (radians in [-pi, pi], 0 towards increasing
// column, pi/2 towards increasing row). Border samples are 0. All images are
// BUF_FLOAT of the same size, allocated by the caller.
#pragma once

#include <regdesc/image/image_content.h>

namespace regdesc {

// out[r][c] = in[r][c + 1] - in[r][c - 1] (not halved); the border is 0.
void dX2(ImageContent* in, ImageContent* out);
// out[r][c] = in[r + 1][c] - in[r - 1][c]; the border is 0.
void dY2(ImageContent* in, ImageContent* out);

// Magnitude and orientation of in.
void gradAngle(ImageContent* in, ImageContent* magnitude, ImageContent* orientation);
// Rows firstRow .. lastRow - 1 of gradAngle(in, magnitude, orientation), the same values:
// disjoint row ranges of one image can be filled by different threads.
void gradAngleRows(const ImageContent* in, ImageContent* magnitude, ImageContent* orientation,
                   unsigned firstRow, unsigned lastRow);
// Magnitude and orientation from derivative images gx, gy (left unchanged).
void gradAngle(ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
               ImageContent* orientation);
// Derivatives into gx, gy, then magnitude and orientation.
void gradAngle(ImageContent* in, ImageContent* gx, ImageContent* gy, ImageContent* magnitude,
               ImageContent* orientation);

}  // namespace regdesc
