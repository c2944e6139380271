// Regions drawn over their image: one antialiased ellipse per region and, when the
// region has an orientation, a radius from its centre in that direction.
#pragma once

#include <string>
#include <vector>

#include <regdesc/drawing/picture.h>
#include <regdesc/evaluation/region_set.h>

namespace regdesc {

class ImageContent;

struct RegionDrawingOptions {
  PictureFormat format = PictureFormat::png;
  Colour colour{1, 1, 0};  // yellow
  double lineWidth = 1.5;  // pixels
};

// Draws the regions (ellipses x y a b c, x = column, y = row, pixel centres at integer
// positions) over the image (grey or colour; the picture has the image's size).
// angles is empty or holds one orientation per region, in radians, 0 towards
// increasing column and pi/2 towards increasing row; an angle that is not finite or
// is 10000 (none assigned) draws no radius. Regions that are not proper ellipses, or
// lie more than a million pixels away, are skipped and counted in
// picture.skippedRegions. False with a one-line message for
// an image that cannot be drawn, an angle count that differs from the region count,
// or a line width that is not positive; picture is then unchanged.
bool drawRegions(const ImageContent& image, const std::vector<EllipseRegion>& regions,
                 const std::vector<float>& angles, const RegionDrawingOptions& options,
                 Picture& picture, std::string& error);

}  // namespace regdesc
